/*
 * Reads and writes messages that follow a four-byte length on a file descriptor, looping because
 * one read or write may move fewer bytes than asked. An oversized frame keeps its body unread, so
 * the caller must pass the announced length to skipFrameBody before the next readFrame, or body
 * bytes would be taken for a length.
 */
#include "Plugin/browser/host/NativeFrames.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace nativehost {
namespace {

// Bytes read before the input ended or failed.
std::size_t readFully(int fd, char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool writeFully(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

IncomingFrame readFrame(int fd, std::size_t maxSize) {
    std::uint32_t length = 0;
    const std::size_t header = readFully(fd, reinterpret_cast<char*>(&length), sizeof length);
    // No byte at all at a frame's start is the normal end; one to three bytes mean a frame cut
    // short.
    if (header == 0)
        return {FrameStatus::EndOfInput, {}};
    if (header < sizeof length)
        return {FrameStatus::Truncated, {}};
    if (length > maxSize)
        return {FrameStatus::Oversized, {}, length};
    IncomingFrame frame{FrameStatus::Frame, std::string(length, '\0')};
    if (readFully(fd, frame.text.data(), length) < length)
        return {FrameStatus::Truncated, {}};
    return frame;
}

bool skipFrameBody(int fd, std::size_t length, const std::function<void(std::string_view)>& seen) {
    // The buffer holds at most 65536 bytes, so a body of 150000 is shown as 65536, 65536 and
    // 18928.
    std::string piece(std::min<std::size_t>(length, 64 * 1024), '\0');
    while (length > 0) {
        const std::size_t wanted = std::min(length, piece.size());
        const std::size_t got = readFully(fd, piece.data(), wanted);
        // Bytes read before an early end are shown too, so an id among them can still be found.
        seen(std::string_view(piece.data(), got));
        if (got < wanted)
            return false;
        length -= got;
    }
    return true;
}

bool writeFrame(int fd, const std::string& text) {
    // Refusing before the header is written leaves the stream at a frame boundary.
    if (text.size() > kMaxOutgoingFrame)
        return false;
    const auto length = static_cast<std::uint32_t>(text.size());
    char header[sizeof length];
    std::memcpy(header, &length, sizeof length);
    return writeFully(fd, header, sizeof header) && writeFully(fd, text.data(), text.size());
}

} // namespace nativehost
