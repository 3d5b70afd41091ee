#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace pluginkit {

class JSObject;
using JSObjectPtr = std::shared_ptr<JSObject>;
class variant;
using VariantList = std::vector<variant>;
using VariantMap = std::map<std::string, variant>;

// Script null, as distinct from undefined.
struct Null {
    bool operator==(const Null&) const = default;
};

enum class VariantKind { Undefined, Null, Boolean, Integer, Real, Text, List, Map, Object };

// A value that does not convert to the type asked for.
class bad_variant_cast : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class T> struct VariantConverter;

// One script value: undefined, null, a boolean, a number (whole or not), a text, a list, a map
// or a reference to a page object. Immutable once made, so threads may share copies.
class variant {
public:
    variant() = default;
    variant(Null) : value_(Null{}) {}
    variant(bool value) : value_(value) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) variant(T value) : value_(static_cast<std::int64_t>(value)) {}
    variant(double value) : value_(value) {}
    variant(const char* text) : value_(std::string(text)) {}
    variant(std::string text) : value_(std::move(text)) {}
    variant(VariantList list) : value_(std::make_shared<const VariantList>(std::move(list))) {}
    variant(VariantMap map) : value_(std::make_shared<const VariantMap>(std::move(map))) {}
    variant(JSObjectPtr object) : value_(std::move(object)) {}

    VariantKind kind() const { return static_cast<VariantKind>(value_.index()); }
    bool is(VariantKind k) const { return kind() == k; }

    // The stored value of exactly that kind; bad_variant_cast for any other kind.
    bool asBool() const;
    std::int64_t asInteger() const;
    double asReal() const;
    const std::string& asText() const;
    const VariantList& asList() const;
    const VariantMap& asMap() const;
    const JSObjectPtr& asObject() const;

    // The value converted as a script bridge converts page values (see VariantConverter).
    template <class T> T convert_cast() const { return VariantConverter<T>::convert(*this); }

    // Same kind and same value; lists and maps compare element by element, objects by identity.
    bool operator==(const variant& other) const;

    // A readable rendering for logs and test failures.
    std::string describe() const;

private:
    std::variant<std::monostate, Null, bool, std::int64_t, double, std::string,
                 std::shared_ptr<const VariantList>, std::shared_ptr<const VariantMap>, JSObjectPtr>
        value_;
};

// Conversion rules, one specialisation per target type:
//   text:    a text as it is; a whole number in decimal; another number in its shortest exact
//            form; a boolean as "true" or "false".
//   integer: a whole number within range, also a number or a decimal text (optional sign, digits
//            only) that holds one.
//   real:    any number, or a text that is a number.
//   boolean: a boolean, or the text "true" or "false".
//   list:    a list; map: a map, or the enumerable properties of a page object.
//   object:  a page object; null or undefined as an empty reference; a map as a page object
//            holding those properties.
// Everything else raises bad_variant_cast.
template <> struct VariantConverter<variant> {
    static variant convert(const variant& v) { return v; }
};
template <> struct VariantConverter<std::string> { static std::string convert(const variant& v); };
template <> struct VariantConverter<bool> { static bool convert(const variant& v); };
template <> struct VariantConverter<std::int64_t> { static std::int64_t convert(const variant& v); };
template <> struct VariantConverter<int> { static int convert(const variant& v); };
template <> struct VariantConverter<double> { static double convert(const variant& v); };
template <> struct VariantConverter<VariantList> { static VariantList convert(const variant& v); };
template <> struct VariantConverter<VariantMap> { static VariantMap convert(const variant& v); };
template <> struct VariantConverter<JSObjectPtr> { static JSObjectPtr convert(const variant& v); };
template <class T> struct VariantConverter<std::vector<T>> {
    static std::vector<T> convert(const variant& v) {
        std::vector<T> out;
        for (const variant& item : VariantConverter<VariantList>::convert(v))
            out.push_back(item.template convert_cast<T>());
        return out;
    }
};
template <class T> struct VariantConverter<std::map<std::string, T>> {
    static std::map<std::string, T> convert(const variant& v) {
        std::map<std::string, T> out;
        for (const auto& [key, item] : VariantConverter<VariantMap>::convert(v))
            out.emplace(key, item.template convert_cast<T>());
        return out;
    }
};

} // namespace pluginkit
