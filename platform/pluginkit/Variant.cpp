/*
 * Gives the variant its strict readers, equality and text form, and holds the converters from page
 * values to C++ types. A reader accepts just its own kind; several converters take further kinds
 * when the value carries over, testing the kind before they read. Refusals end in fail, which
 * throws bad_variant_cast with the value's description, and convertArgument replaces that with
 * invalid_arguments.
 */
#include "platform/pluginkit/Variant.h"

#include "platform/pluginkit/JSObject.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace pluginkit {
namespace {

// 2^63: the first double above every int64.
constexpr double kInt64Bound = 9223372036854775808.0;

std::optional<std::int64_t> wholeNumber(double value) {
    // The bounds differ because -2^63 is an int64 and 2^63 is not; casting a value outside the
    // range would be undefined. 3.0 gives 3, while 3.5, NaN and the infinities give nothing.
    if (!std::isfinite(value) || std::trunc(value) != value || value < -kInt64Bound || value >= kInt64Bound)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

// An optional sign and one or more digits, nothing else, within range.
std::optional<std::int64_t> decimalText(const std::string& text) {
    // For "+5" the test below moves first past the plus and 5 is parsed. "+-5" is refused there,
    // since from_chars would accept the remaining "-5". A lone "+" leaves an empty range, which
    // from_chars reports as an error.
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes a minus sign but not a plus sign.
    if (first != last && *first == '+' && ++first != last && *first == '-')
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // An overflowing number sets error; trailing characters, as in "12a", leave end short of last.
    if (error != std::errc() || end != last)
        return std::nullopt;
    return value;
}

// Being noreturn, it can end a function that returns a value without a return after it.
[[noreturn]] void fail(const variant& v, const char* target) {
    throw bad_variant_cast("cannot convert " + v.describe() + " to " + target);
}

std::string shortestText(double value) {
    // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308.
    // to_chars writes no terminator, so the string is built from the range.
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

} // namespace

bool variant::asBool() const {
    if (const bool* v = std::get_if<bool>(&value_))
        return *v;
    fail(*this, "boolean");
}

std::int64_t variant::asInteger() const {
    if (const std::int64_t* v = std::get_if<std::int64_t>(&value_))
        return *v;
    fail(*this, "integer");
}

double variant::asReal() const {
    if (const double* v = std::get_if<double>(&value_))
        return *v;
    fail(*this, "real");
}

const std::string& variant::asText() const {
    if (const std::string* v = std::get_if<std::string>(&value_))
        return *v;
    fail(*this, "text");
}

// The reference points into the shared list and lasts only while some variant still holds that
// list.
const VariantList& variant::asList() const {
    if (const auto* v = std::get_if<std::shared_ptr<const VariantList>>(&value_))
        return **v;
    fail(*this, "list");
}

const VariantMap& variant::asMap() const {
    if (const auto* v = std::get_if<std::shared_ptr<const VariantMap>>(&value_))
        return **v;
    fail(*this, "map");
}

const JSObjectPtr& variant::asObject() const {
    if (const auto* v = std::get_if<JSObjectPtr>(&value_))
        return *v;
    fail(*this, "object");
}

bool variant::operator==(const variant& other) const {
    // No conversion takes place: integer 1 and real 1.0 are unequal.
    if (kind() != other.kind())
        return false;
    switch (kind()) {
    case VariantKind::Undefined:
    case VariantKind::Null:
        return true;
    case VariantKind::Boolean:
        return asBool() == other.asBool();
    case VariantKind::Integer:
        return asInteger() == other.asInteger();
    case VariantKind::Real:
        return asReal() == other.asReal();
    case VariantKind::Text:
        return asText() == other.asText();
    case VariantKind::List:
        // Compares the items in turn through this same operator, so nested lists and maps are
        // compared by content.
        return asList() == other.asList();
    case VariantKind::Map:
        return asMap() == other.asMap();
    case VariantKind::Object:
        // Compares identity: two separate objects with equal properties are unequal.
        return asObject() == other.asObject();
    }
    return false;
}

std::string variant::describe() const {
    switch (kind()) {
    case VariantKind::Undefined:
        return "undefined";
    case VariantKind::Null:
        return "null";
    case VariantKind::Boolean:
        return asBool() ? "true" : "false";
    case VariantKind::Integer:
        return std::to_string(asInteger());
    case VariantKind::Real:
        return shortestText(asReal());
    case VariantKind::Text:
        // The quotes tell the text "1" from the integer 1 in an error message; quotes inside the
        // text are not escaped.
        return '"' + asText() + '"';
    case VariantKind::List: {
        std::string text = "[";
        // A size above 1 means that an item already follows the bracket, so the separator goes
        // only between items: [1, 2].
        for (const variant& item : asList())
            text += (text.size() > 1 ? ", " : "") + item.describe();
        return text + "]";
    }
    case VariantKind::Map: {
        std::string text = "{";
        for (const auto& [key, item] : asMap())
            text += (text.size() > 1 ? ", " : "") + key + ": " + item.describe();
        return text + "}";
    }
    case VariantKind::Object:
        return asObject() ? "[object]" : "[empty object]";
    }
    return "?";
}

std::string VariantConverter<std::string>::convert(const variant& v) {
    switch (v.kind()) {
    case VariantKind::Text:
        return v.asText();
    case VariantKind::Integer:
        return std::to_string(v.asInteger());
    case VariantKind::Real:
        // Whole reals within the int64 range print as integers, so 5.0 gives "5". 1e20 is beyond
        // it and gives "1e+20"; NaN and the infinities are refused.
        if (const auto whole = wholeNumber(v.asReal()))
            return std::to_string(*whole);
        if (std::isfinite(v.asReal()))
            return shortestText(v.asReal());
        break;
    case VariantKind::Boolean:
        return v.asBool() ? "true" : "false";
    default:
        break;
    }
    fail(v, "text");
}

bool VariantConverter<bool>::convert(const variant& v) {
    if (v.is(VariantKind::Boolean))
        return v.asBool();
    // Only these two exact spellings count; "True", "1" and the integer 1 are refused.
    if (v.is(VariantKind::Text) && (v.asText() == "true" || v.asText() == "false"))
        return v.asText() == "true";
    fail(v, "boolean");
}

std::int64_t VariantConverter<std::int64_t>::convert(const variant& v) {
    std::optional<std::int64_t> value;
    if (v.is(VariantKind::Integer))
        value = v.asInteger();
    else if (v.is(VariantKind::Real))
        value = wholeNumber(v.asReal());
    else if (v.is(VariantKind::Text))
        value = decimalText(v.asText());
    // Still empty for a kind not listed above as well as for a value that did not convert, so one
    // test covers both.
    if (!value)
        fail(v, "integer");
    return *value;
}

int VariantConverter<int>::convert(const variant& v) {
    const std::int64_t value = VariantConverter<std::int64_t>::convert(v);
    // 3000000000 passes the 64-bit conversion and is refused here, before the cast could change
    // its value.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        fail(v, "32-bit integer");
    return static_cast<int>(value);
}

double VariantConverter<double>::convert(const variant& v) {
    if (v.is(VariantKind::Real))
        return v.asReal();
    // Beyond 2^53 the cast may round: 9007199254740993 becomes 9007199254740992.
    if (v.is(VariantKind::Integer))
        return static_cast<double>(v.asInteger());
    if (v.is(VariantKind::Text)) {
        const std::string& text = v.asText();
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars also reads "inf" and "nan", hence the finite test. The whole text must be
        // used: "1e3" gives 1000, while "1.5px" and a leading space or plus are refused.
        if (!text.empty() && error == std::errc() && end == text.data() + text.size() && std::isfinite(value))
            return value;
    }
    fail(v, "real");
}

VariantList VariantConverter<VariantList>::convert(const variant& v) {
    if (v.is(VariantKind::List))
        return v.asList();
    fail(v, "list");
}

VariantMap VariantConverter<VariantMap>::convert(const variant& v) {
    if (v.is(VariantKind::Map))
        return v.asMap();
    // An empty object pointer is refused. Otherwise the map is a snapshot made by running the
    // object's own code, and later changes to the object do not show in it.
    if (v.is(VariantKind::Object) && v.asObject()) {
        VariantMap properties;
        const JSObjectPtr& object = v.asObject();
        for (const std::string& name : object->getMemberNames())
            properties.emplace(name, object->GetProperty(name));
        return properties;
    }
    fail(v, "map");
}

JSObjectPtr VariantConverter<JSObjectPtr>::convert(const variant& v) {
    switch (v.kind()) {
    case VariantKind::Object:
        return v.asObject();
    case VariantKind::Null:
    case VariantKind::Undefined:
        // Null and undefined convert without an error, so a member that takes an object must test
        // for a null pointer.
        return nullptr;
    case VariantKind::Map:
        // The wrapper gets a copy of the map and no host, so InvokeAsync on it does nothing and
        // Invoke throws.
        return std::make_shared<ValueObject>(v.asMap());
    default:
        break;
    }
    fail(v, "object");
}

} // namespace pluginkit
