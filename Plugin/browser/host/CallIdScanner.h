#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nativehost {

// Finds the call id that a message names ("id" of the outer object) in text that need not be
// valid JSON nor whole: a message that cannot be read (too large, a malformed text in its
// arguments) is still refused under its call's id. It keeps no more than a few characters, so a
// message can be fed piece by piece as it is skipped.
class CallIdScanner {
public:
    void feed(std::string_view text);
    // The id when the outer object's first "id" is a whole number; empty otherwise.
    std::optional<std::int64_t> id() const;

private:
    void take(char c);
    void takeIdCharacter(char c);

    int depth_ = 0;
    bool inString_ = false;
    bool escaped_ = false;
    // The next string of the outer object is a key, and one is being read.
    bool expectingKey_ = false;
    bool readingKey_ = false;
    std::string key_;
    // The key "id" was read; its value starts after the colon and ends at a comma or brace.
    bool afterIdKey_ = false;
    bool inIdValue_ = false;
    bool done_ = false;
    std::string idText_;
};

} // namespace nativehost
