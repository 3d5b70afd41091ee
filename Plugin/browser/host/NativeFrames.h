#pragma once

#include <cstddef>
#include <string>

namespace nativehost {

// Messages to the host may be far smaller than the protocol's 4 GB: a page call is a few
// kilobytes, so anything larger is refused before it is read into memory.
inline constexpr std::size_t kMaxIncomingFrame = 1024 * 1024;
// Browsers refuse a message from the host larger than 1 MB.
inline constexpr std::size_t kMaxOutgoingFrame = 1024 * 1024;

enum class FrameStatus { Frame, EndOfInput, Oversized, Truncated };

struct IncomingFrame {
    FrameStatus status = FrameStatus::EndOfInput;
    std::string text;
};

// One frame: a 32-bit length in this machine's byte order, then that many bytes.
IncomingFrame readFrame(int fd, std::size_t maxSize = kMaxIncomingFrame);
// Whether the whole frame was written.
bool writeFrame(int fd, const std::string& text);

} // namespace nativehost
