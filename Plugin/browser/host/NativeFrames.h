#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace nativehost {

// Messages to the host may be far smaller than the protocol's 4 GB: a page call is a few
// kilobytes, so anything larger is refused without being kept in memory, and skipped.
inline constexpr std::size_t kMaxIncomingFrame = 1024 * 1024;
// Browsers refuse a message from the host larger than 1 MB.
inline constexpr std::size_t kMaxOutgoingFrame = 1024 * 1024;

enum class FrameStatus { Frame, EndOfInput, Oversized, Truncated };

struct IncomingFrame {
    FrameStatus status = FrameStatus::EndOfInput;
    std::string text;
    // The length an oversized frame announced; its bytes are still to be skipped.
    std::size_t length = 0;
};

// One frame: a 32-bit length in this machine's byte order, then that many bytes.
IncomingFrame readFrame(int fd, std::size_t maxSize = kMaxIncomingFrame);
// Reads past the `length` bytes of an oversized frame, showing them to `seen` piece by piece;
// false when the input ended first.
bool skipFrameBody(int fd, std::size_t length, const std::function<void(std::string_view)>& seen);
// Whether the whole frame was written.
bool writeFrame(int fd, const std::string& text);

} // namespace nativehost
