/*
 * Picks the outer object's "id" value out of a text one character at a time, without building a
 * JSON tree. take follows strings, escapes and nesting depth and, after the key "id" at depth one,
 * lends characters to takeIdCharacter until the value ends. Progress is held in members, so a key
 * or number may be split between two feed calls.
 */
#include "Plugin/browser/host/CallIdScanner.h"

#include <charconv>

namespace nativehost {
namespace {

// Longer keys cannot be "id"; longer values are no id the page sends.
constexpr std::size_t kMaxKept = 24;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

void CallIdScanner::feed(std::string_view text) {
    for (const char c : text) {
        if (done_)
            return;
        take(c);
    }
}

void CallIdScanner::take(char c) {
    if (inString_) {
        if (escaped_) {
            escaped_ = false;
        } else if (c == '\\') {
            escaped_ = true;
        } else if (c == '"') {
            inString_ = false;
            if (readingKey_) {
                readingKey_ = false;
                afterIdKey_ = key_ == "id";
            }
            return;
        }
        if (readingKey_ && key_.size() < kMaxKept)
            key_ += c;
        return;
    }
    if (depth_ == 1 && (afterIdKey_ || inIdValue_)) {
        takeIdCharacter(c);
        if (done_)
            return;
    }
    switch (c) {
    case '"':
        inString_ = true;
        // Only a string in key position at depth one is compared with "id": {"a":{"id":5},"id":7}
        // gives 7, and the value in {"a":"id"} is not taken for a key.
        readingKey_ = depth_ == 1 && expectingKey_;
        key_.clear();
        expectingKey_ = false;
        break;
    case '{':
    case '[':
        ++depth_;
        expectingKey_ = depth_ == 1 && c == '{';
        break;
    case '}':
    case ']':
        --depth_;
        break;
    case ',':
        expectingKey_ = depth_ == 1;
        break;
    default:
        break;
    }
}

void CallIdScanner::takeIdCharacter(char c) {
    if (afterIdKey_) {
        if (c == ':') {
            afterIdKey_ = false;
            inIdValue_ = true;
        }
        return;
    }
    if (isBlank(c))
        return;
    if (c == ',' || c == '}' || c == '"' || c == '{' || c == '[') {
        // The value ended, or it is a text, object or list, which is no id.
        if (c != ',' && c != '}')
            idText_.clear();
        done_ = true;
        return;
    }
    if (idText_.size() < kMaxKept)
        idText_ += c;
}

std::optional<std::int64_t> CallIdScanner::id() const {
    // Without the closing comma or brace the number may lack digits, so a text cut off inside it
    // gives no id.
    if (!done_ || idText_.empty())
        return std::nullopt;
    std::int64_t value = 0;
    const char* end = idText_.data() + idText_.size();
    const auto [at, error] = std::from_chars(idText_.data(), end, value);
    // The whole text must be consumed: 12 is an id, while 1.5 stops at the point and gives none.
    if (error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

} // namespace nativehost
