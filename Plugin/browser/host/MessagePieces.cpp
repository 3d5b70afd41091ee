/*
 * Splits a long text into JSON piece messages and hands them to a callback in order. sendInPieces
 * measures with escapedSize how much fits, then writes it with appendEscaped, so the two must
 * agree on the size of every character.
 */
#include "Plugin/browser/host/MessagePieces.h"

#include <algorithm>

namespace nativehost {
namespace {

constexpr std::string_view kHead = R"({"type":"piece","last":false,"text":")";
constexpr std::string_view kLastHead = R"({"type":"piece","last":true,"text":")";
constexpr std::string_view kTail = R"("})";

// How many bytes `c` takes inside a JSON string.
std::size_t escapedSize(char c) {
    if (c == '"' || c == '\\')
        return 2;
    return static_cast<unsigned char>(c) < 0x20 ? 6 : 1;
}

void appendEscaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out += "\\u00";
            out += kHex[(c >> 4) & 0xf];
            out += kHex[c & 0xf];
        } else {
            out += c;
        }
    }
}

} // namespace

bool sendInPieces(std::string_view text, std::size_t pieceFrame,
                  const std::function<bool(const std::string& piece)>& send) {
    // The longer head is reserved because the choice is made after measuring. The heads take 37
    // and 36 bytes and the tail 2, so a pieceFrame of 100 leaves 61. The budget must hold at least
    // one six-byte escape, or the loop could not advance.
    const std::size_t budget = pieceFrame - std::max(kHead.size(), kLastHead.size()) - kTail.size();
    std::string piece;
    std::size_t at = 0;
    // The body runs once even for an empty text, which goes as one last piece.
    do {
        std::size_t end = at;
        for (std::size_t used = 0; end < text.size() && used + escapedSize(text[end]) <= budget; ++end)
            used += escapedSize(text[end]);
        const bool last = end == text.size();
        piece.assign(last ? kLastHead : kHead);
        appendEscaped(piece, text.substr(at, end - at));
        piece += kTail;
        if (!send(piece))
            return false;
        at = end;
    } while (at < text.size());
    return true;
}

} // namespace nativehost
