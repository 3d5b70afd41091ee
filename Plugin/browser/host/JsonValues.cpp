/*
 * Converts values between JSON and the kit's variant type, calling itself for the items of lists
 * and maps. toVariant counts the depth and throws past the limit, which the session turns into a
 * refusal of the call. toJson writes a page object out as a map by reading each member it names;
 * only an empty object pointer gives null.
 */
#include "Plugin/browser/host/JsonValues.h"

#include "platform/pluginkit/JSObject.h"

#include <stdexcept>

namespace nativehost {

pluginkit::variant toVariant(const nlohmann::json& value, int depth) {
    // The outermost value has depth 0, so a number inside 16 nested arrays still passes and one
    // inside 17 throws.
    if (depth > kMaxJsonDepth)
        throw std::invalid_argument("value nested too deeply");
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        return pluginkit::Null{};
    case nlohmann::json::value_t::boolean:
        return value.get<bool>();
    case nlohmann::json::value_t::number_integer:
        return value.get<std::int64_t>();
    case nlohmann::json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        // An integer above INT64_MAX does not fit the signed type: 9223372036854775808 becomes a
        // double, which may lose low digits of such numbers, while 5 stays an integer.
        if (number > static_cast<std::uint64_t>(INT64_MAX))
            return static_cast<double>(number);
        return static_cast<std::int64_t>(number);
    }
    case nlohmann::json::value_t::number_float:
        return value.get<double>();
    case nlohmann::json::value_t::string:
        return value.get<std::string>();
    case nlohmann::json::value_t::array: {
        pluginkit::VariantList list;
        for (const auto& item : value)
            list.push_back(toVariant(item, depth + 1));
        return list;
    }
    case nlohmann::json::value_t::object: {
        pluginkit::VariantMap map;
        for (const auto& [key, item] : value.items())
            map.emplace(key, toVariant(item, depth + 1));
        return map;
    }
    default:
        return pluginkit::variant();
    }
}

nlohmann::json toJson(const pluginkit::variant& value) {
    switch (value.kind()) {
    case pluginkit::VariantKind::Boolean:
        return value.asBool();
    case pluginkit::VariantKind::Integer:
        return value.asInteger();
    case pluginkit::VariantKind::Real:
        return value.asReal();
    case pluginkit::VariantKind::Text:
        return value.asText();
    case pluginkit::VariantKind::List: {
        // The explicit array keeps an empty list as []; a default json value would be sent as
        // null.
        auto list = nlohmann::json::array();
        for (const auto& item : value.asList())
            list.push_back(toJson(item));
        return list;
    }
    case pluginkit::VariantKind::Map: {
        auto map = nlohmann::json::object();
        for (const auto& [key, item] : value.asMap())
            map[key] = toJson(item);
        return map;
    }
    case pluginkit::VariantKind::Object: {
        const auto& object = value.asObject();
        if (!object)
            return nullptr;
        auto map = nlohmann::json::object();
        for (const auto& name : object->getMemberNames())
            map[name] = toJson(object->GetProperty(name));
        return map;
    }
    // Kinds without a case above are sent as null.
    default:
        return nullptr;
    }
}

} // namespace nativehost
