#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace hmoorsim {

// Seven clock fields in wire order: second, minute, hour, day, month, weekday, year - 2000.
using ClockFields = std::array<int, 7>;

struct Measurement {
    ClockFields start{};
    ClockFields end{}; // all zero: the measurement has no end
    int extraField = 0;
    std::vector<std::uint8_t> data; // 16-bit little-endian values
};

// Everything the simulated recorder keeps.
struct RecorderState {
    int serialNumber = 123456;
    std::string userName = "Test Person";
    std::string timeZone = "+0200";
    // Integer items 3-7 and 9, and the read-only B and M (C is the measurement count).
    std::map<char, int> integers{{'3', 20}, {'4', 10}, {'5', 1},  {'6', 1},
                                 {'7', 0},  {'9', 30}, {'B', 87}, {'M', 64}};
    ClockFields clock{3, 5, 9, 2, 3, 1, 14};
    std::vector<Measurement> measurements;
};

// Fault knobs; they apply to every reply while set.
struct Faults {
    int markerDelayMs = 0; // before the sync marker
    // The next two are measured from the moment the driver has read what came before.
    int replyDelayMs = 0;                           // between the marker and the first reply byte
    int bodyPauses = 0;                             // pauses after the first reply bytes (1, 2, ...)
    int pauseMs = 180;                              // length of each pause
    std::string noise;                              // sent before the marker
    std::optional<std::string> dataHeader;          // in place of "SIZE" and seven digits
    std::optional<std::string> dataTrailer;         // in place of CR LF '>' after data
    bool silent = false;                            // no reply at all
    std::set<std::string> ignoredCommands;          // no reply to these commands
    std::map<std::string, std::string> replyBodies; // body (before CR LF '>') per command
    std::map<char, char> refusals;                  // verdict character per settings item
    // Replies leave at the real link rate (460800 baud, 10 bits a byte) in the lumps a USB
    // serial bridge hands over every millisecond, instead of as fast as the terminal takes them.
    bool pacedAtLinkRate = false;
};

// Builds the 16-bit little-endian data of RR intervals.
std::vector<std::uint8_t> rrData(const std::vector<std::uint16_t>& intervals);
// The fourteen digits of clock fields.
std::string clockDigits(const ClockFields& clock);

// The recorder's side of the protocol: answers one command (without lead byte and CR) and
// changes the state as the command says. Returns the bytes after the sync marker, or nothing
// when the recorder stays silent.
std::optional<std::string> answer(RecorderState& state, const Faults& faults, const std::string& command);

} // namespace hmoorsim
