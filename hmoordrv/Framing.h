#pragma once

#include "hmoordrv/Timing.h"
#include "hmoordrv/Transport.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace hmoor {

// One recorder exchange: the port and the clock/sleeper that paces it.
struct Link {
    Transport& port;
    Timing& timing;
};

inline constexpr std::uint8_t kLeadByte = 0x88;
inline constexpr int kPacingMs = 20;
inline constexpr int kReadTimeoutMs = 100;
inline constexpr int kFirstBytePollMs = 5;
inline constexpr std::string_view kSyncMarker = "<ABBA>";
inline constexpr std::string_view kReplyEnd = "\r\n>";
inline constexpr std::string_view kDataHeaderTag = "SIZE";
inline constexpr std::size_t kDataHeaderSize = 11;
// Bytes read past a destination, or ahead of a marker, before a reply counts as failed.
inline constexpr std::size_t kMaxDiscardedBytes = 4096;
// 460800 baud at 10 bits a byte.
inline constexpr int kLinkBytesPerSecond = 46080;
// Data bytes a read of a data block waits for once the reads have caught up with the link: about
// 22 ms of link time, well inside what a serial port buffers.
inline constexpr std::size_t kDataBatchBytes = 1024;

// Results of the send, sync, reply and data steps.
namespace step {
inline constexpr int ok = 0;
inline constexpr int notAccepted = 1;    // send: zero bytes written
inline constexpr int writeFailed = 2;    // send: a write failed
inline constexpr int endWriteFailed = 3; // send: the CR could not be written
inline constexpr int syncTimeout = 1;
inline constexpr int firstReadFailed = 1;
inline constexpr int noFirstByte = 2;
inline constexpr int stalled = 3;
inline constexpr int laterReadFailed = 4;
inline constexpr int badHeader = 5; // also: the trailer could not be read
inline constexpr int badTrailer = 6;
inline constexpr int tooLong = 7; // the reply or block does not fit its destination
inline constexpr int oddLength = 69;
} // namespace step

// Lead byte, then each byte of the four-byte command, each followed by the pacing wait.
int sendCode(Link& link, std::string_view code);
// As sendCode for the text, then CR.
int sendString(Link& link, std::string_view text);
int waitForSync(Link& link);
// Reads one reply after the marker into buffer (NUL-terminated), dropping the first skip bytes
// and clearing the last trim stored bytes. A reply that does not fit is read to its end and
// fails with step::tooLong.
int readReply(Link& link, std::span<char> buffer, int skip, int trim);
// Reads one "SIZE" block into buffer; length receives the byte count on success. Once a read of
// the data finds less than a batch waiting, the next read first waits the time the link needs
// for a batch, rather than waking for every few bytes.
int readData(Link& link, std::span<std::uint8_t> buffer, std::size_t& length);

} // namespace hmoor
