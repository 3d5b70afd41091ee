#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace nativehost {

// A message too large for one frame goes as piece messages, {"type":"piece","last":...,"text":...},
// whose texts joined give the message's JSON text. Each piece's JSON fills up to `pieceFrame`
// bytes, escapes included. `text` must be ASCII (a JSON text written with every other character
// escaped), so that no character is cut in two. Stops at the first piece `send` fails on.
bool sendInPieces(std::string_view text, std::size_t pieceFrame,
                  const std::function<bool(const std::string& piece)>& send);

} // namespace nativehost
