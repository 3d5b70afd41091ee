/*
 * Maps an absent optional to a null pointer and back, so "not given" stays distinct from zero or
 * empty text. The new... helpers allocate and leave ownership with the caller; text and value only
 * copy.
 */
#pragma once

#include "webservice/Conversions.h"

#include <optional>
#include <string>

// Moves optional values between records (std::optional) and messages (owned raw pointers).
namespace mapping {

inline std::string* newText(const std::optional<QString>& text) {
    return text ? new std::string(unicodeStringToUtf8(*text)) : nullptr;
}

template <class Message, class Value> Message* newValue(const std::optional<Value>& value) {
    return value ? new Message(*value) : nullptr;
}

inline std::optional<QString> text(const std::string* utf8) {
    if (!utf8)
        return std::nullopt;
    return utf8ToUnicodeString(*utf8);
}

template <class Value, class Message> std::optional<Value> value(const Message* message) {
    if (!message)
        return std::nullopt;
    return static_cast<Value>(*message);
}

// Takes the pointer by reference so the owner's own member becomes null, which makes a second call
// harmless.
template <class T> void deleteAndClear(T*& pointer) {
    delete pointer;
    pointer = nullptr;
}

} // namespace mapping
