/*
 * Moves bytes between the driver and a recorder: commands go out one paced byte at a time, and
 * answers are read from behind a sync marker. readReply and readData both run waitForSync, then
 * poll for a first byte, then read on; a text reply ends at its end marker, a data block after its
 * announced length plus that marker. Outside the first-byte poll, each reading loop forgives one
 * empty read and gives up at the second. Step codes overlap, so a value such as 1 has a meaning
 * only together with the function that returned it.
 */
#include "hmoordrv/Framing.h"

#include "hmoordrv/Log.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace hmoor {

namespace {

enum class Byte { Read, Empty, Failed };

Byte readByte(Link& link, std::uint8_t& byte) {
    const long count = link.port.read(&byte, 1);
    if (count < 0)
        return Byte::Failed;
    return count == 0 ? Byte::Empty : Byte::Read;
}

// The wait follows the lead byte and each character, so a four-byte code takes five waits,
// nominally 100 ms.
int writeCharacters(Link& link, std::string_view text) {
    const std::uint8_t lead = kLeadByte;
    link.port.write(&lead, 1);
    link.timing.sleepMs(kPacingMs);
    for (const char character : text) {
        const auto byte = static_cast<std::uint8_t>(character);
        const long written = link.port.write(&byte, 1);
        if (written < 0)
            return step::writeFailed;
        if (written == 0)
            return step::notAccepted;
        link.timing.sleepMs(kPacingMs);
    }
    return step::ok;
}

// Waits for the first reply byte; an empty read that leaves no room for another poll ends it.
int readFirstByte(Link& link, std::uint8_t& byte) {
    const std::int64_t start = link.timing.nowMs();
    const int window = link.timing.replyWindowMs(kReadTimeoutMs);
    for (;;) {
        switch (readByte(link, byte)) {
        case Byte::Read:
            return step::ok;
        case Byte::Failed:
            return step::firstReadFailed;
        case Byte::Empty:
            // With a 100 ms window, an empty read at 95 ms still allows one more poll, while one
            // at 96 ms ends the wait.
            if (link.timing.nowMs() - start + kFirstBytePollMs > window)
                return step::noFirstByte;
            link.timing.sleepMs(kFirstBytePollMs);
        }
    }
}

// How the reads of a byte run keep pace with the link.
enum class Pace {
    AsBytesCome, // each read takes whatever is waiting: short runs
    InBatches,   // a read that found less than a batch waits for one before the next read
};

// Milliseconds the link needs for `bytes`, rounded up.
int linkMs(std::size_t bytes) {
    // Rounding up keeps short waits from becoming 0: 1 byte gives 1 ms, and 1024 bytes (22.2 ms)
    // give 23.
    return static_cast<int>((bytes * 1000 + kLinkBytesPerSecond - 1) / kLinkBytesPerSecond);
}

// Reads exactly buffer.size() bytes, tolerating one empty read followed by a wait.
int readExactly(Link& link, std::span<std::uint8_t> buffer, int failedCode, Pace pace) {
    // Covers the whole run and is not reset when bytes arrive, so a second gap anywhere in it ends
    // the read.
    bool pauseUsed = false;
    std::size_t done = 0;
    while (done < buffer.size()) {
        const long count = link.port.read(buffer.data() + done, buffer.size() - done);
        if (count < 0)
            return failedCode;
        if (count == 0) {
            if (pauseUsed)
                return step::stalled;
            pauseUsed = true;
            link.timing.awaitReplyMs(kReadTimeoutMs);
            continue;
        }
        done += static_cast<std::size_t>(count);
        const std::size_t left = buffer.size() - done;
        // A full batch means more may already be waiting, so the next read follows at once. Near
        // the end only the remainder is waited for: 300 bytes left gives 7 ms.
        if (pace == Pace::InBatches && left > 0 && static_cast<std::size_t>(count) < kDataBatchBytes)
            link.timing.sleepMs(linkMs(std::min(left, kDataBatchBytes)));
    }
    return step::ok;
}

// Accepts digits only, so a padded or signed number fails. The header leaves seven digits,
// "0001024" giving 1024, so the sum cannot overflow.
bool parseLength(const std::uint8_t* digits, std::size_t count, std::size_t& length) {
    length = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (digits[i] < '0' || digits[i] > '9')
            return false;
        length = length * 10 + (digits[i] - '0');
    }
    return true;
}

} // namespace

int sendCode(Link& link, std::string_view code) {
    return writeCharacters(link, code);
}

int sendString(Link& link, std::string_view text) {
    if (const int result = writeCharacters(link, text); result != step::ok)
        return result;
    const std::uint8_t end = '\r';
    return link.port.write(&end, 1) == 1 ? step::ok : step::endWriteFailed;
}

int waitForSync(Link& link) {
    bool emptyUsed = false;
    std::size_t matched = 0;
    std::size_t misses = 0;
    while (matched < kSyncMarker.size()) {
        std::uint8_t byte = 0;
        const Byte got = readByte(link, byte);
        if (got != Byte::Read) {
            // A failed read counts like an empty one, so an unplugged port cannot loop forever.
            if (emptyUsed)
                return step::syncTimeout;
            emptyUsed = true;
            link.timing.awaitReplyMs(kReadTimeoutMs);
            continue;
        }
        if (byte == static_cast<std::uint8_t>(kSyncMarker[matched])) {
            ++matched;
        } else {
            // The mismatching byte may itself open the marker: in "<AB<ABBA>" the second '<'
            // restarts the match at 1. Going back no further is enough because '<' occurs only at
            // the marker's start.
            matched = byte == '<' ? 1 : 0;
            if (++misses > kMaxDiscardedBytes)
                return step::syncTimeout;
        }
    }
    return step::ok;
}

int readReply(Link& link, std::span<char> buffer, int skip, int trim) {
    if (buffer.empty())
        return step::tooLong;
    std::fill(buffer.begin(), buffer.end(), '\0');
    waitForSync(link);

    std::uint8_t byte = 0;
    if (const int result = readFirstByte(link, byte); result != step::ok)
        return result;

    // The last byte is kept back for the NUL.
    const std::size_t capacity = buffer.size() - 1;
    std::size_t stored = 0;
    std::size_t discarded = 0;
    std::array<char, 3> tail{}; // the last three bytes kept after the skip
    bool pauseUsed = false;
    for (int position = 0;; ++position) {
        // Skipped bytes do not enter the tail either, so the end marker must lie wholly behind
        // them.
        if (position >= skip) {
            tail = {tail[1], tail[2], static_cast<char>(byte)};
            if (stored < capacity)
                buffer[stored++] = static_cast<char>(byte);
            else if (++discarded > kMaxDiscardedBytes)
                return step::tooLong;
            if (std::string_view(tail.data(), tail.size()) == kReplyEnd)
                break;
        }
        for (;;) {
            const Byte got = readByte(link, byte);
            if (got == Byte::Failed)
                return step::laterReadFailed;
            if (got == Byte::Read)
                break;
            if (pauseUsed)
                return step::stalled;
            pauseUsed = true;
            link.timing.awaitReplyMs(kReadTimeoutMs);
        }
    }
    if (discarded > 0) {
        logFailure("reply longer than its %zu-byte destination", capacity);
        return step::tooLong;
    }
    // With skip 2 and trim 3, "00ABC" plus the end marker is stored as "ABC" plus the marker, and
    // clearing three bytes leaves "ABC". The limits keep a negative trim, or one larger than the
    // reply, inside the buffer.
    const std::size_t cleared = std::min(stored, static_cast<std::size_t>(std::max(trim, 0)));
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(stored - cleared),
              buffer.begin() + static_cast<std::ptrdiff_t>(stored), '\0');
    return step::ok;
}

// length stays 0 until the end marker has been checked, so after a failure the buffer may hold
// data that must not be used.
int readData(Link& link, std::span<std::uint8_t> buffer, std::size_t& length) {
    length = 0;
    waitForSync(link);

    std::array<std::uint8_t, kDataHeaderSize> header{};
    if (const int result = readFirstByte(link, header[0]); result != step::ok)
        return result;
    // The first header byte came from the poll above; this reads the other ten.
    if (const int result =
            readExactly(link, std::span(header).subspan(1), step::laterReadFailed, Pace::AsBytesCome);
        result != step::ok)
        return result;
    std::size_t announced = 0;
    if (std::memcmp(header.data(), kDataHeaderTag.data(), kDataHeaderTag.size()) != 0 ||
        !parseLength(header.data() + kDataHeaderTag.size(), kDataHeaderSize - kDataHeaderTag.size(),
                     announced)) {
        logFailure("data block without a SIZE header");
        return step::badHeader;
    }
    if (announced % 2 != 0) {
        logFailure("data block announces an odd length %zu", announced);
        return step::oddLength;
    }
    if (announced > buffer.size()) {
        logFailure("data block of %zu bytes exceeds the %zu-byte buffer", announced, buffer.size());
        return step::tooLong;
    }
    if (const int result = readExactly(link, buffer.first(announced), step::laterReadFailed, Pace::InBatches);
        result != step::ok)
        return result;

    std::array<std::uint8_t, 3> trailer{};
    if (const int result = readExactly(link, trailer, step::badHeader, Pace::AsBytesCome); result != step::ok)
        return result;
    // The marker must come right after the announced bytes, so a length that disagrees with the
    // data sent shows up here.
    if (std::memcmp(trailer.data(), kReplyEnd.data(), trailer.size()) != 0) {
        logFailure("data block without its end marker");
        return step::badTrailer;
    }
    length = announced;
    return step::ok;
}

} // namespace hmoor
