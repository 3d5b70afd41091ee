/*
 * Works out what a recorder sends back for one command, from its state and the faults to imitate.
 * answer tries the faults first, then the erase, measurement, read and set commands, and falls
 * back to "?". A reply ends in kReplyEnd unless a fault replaces the trailer of a data block.
 * Erasing and setting change the state passed in, and there is no lock here, so the caller has to
 * keep other threads away from it during the call.
 */
#include "simulators/hmoor/RecorderModel.h"

#include <cstdio>

namespace hmoorsim {

namespace {

constexpr const char* kReplyEnd = "\r\n>";

// Pads to two digits but does not cut: a value of 100 would take three and shift all that follows
// it in a reply.
std::string twoDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// Accepts digits alone, without sign or blanks. An empty range or one past the end of the text
// fails before value is touched; a wrong character fails after value has been changed.
bool parseNumber(const std::string& text, std::size_t position, std::size_t length, int& value) {
    if (length == 0 || position + length > text.size())
        return false;
    value = 0;
    for (std::size_t i = position; i < position + length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

bool parseClock(const std::string& digits, ClockFields& clock) {
    if (digits.size() != 14)
        return false;
    // Parsed into a copy, so a bad digit halfway leaves the caller's clock as it was. Any two
    // digits pass for a field; there is no calendar check.
    ClockFields parsed{};
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        if (!parseNumber(digits, 2 * i, 2, parsed[i]))
            return false;
    }
    clock = parsed;
    return true;
}

std::string settingValue(const RecorderState& state, char item) {
    switch (item) {
    case '1':
        return state.userName;
    case '2':
        return state.timeZone;
    case '8':
        return clockDigits(state.clock);
    case 'C':
        return std::to_string(state.measurements.size());
    case 'S': {
        char serial[16];
        std::snprintf(serial, sizeof serial, "HV%06d", state.serialNumber);
        return serial;
    }
    default: {
        const auto found = state.integers.find(item);
        // An item the state does not hold reads as 0 instead of an error.
        return found == state.integers.end() ? "0" : std::to_string(found->second);
    }
    }
}

// CSn:value; the reply is the item and the verdict.
std::string setSetting(RecorderState& state, const Faults& faults, const std::string& command) {
    // The caller has checked that the command has at least four characters with the colon at index
    // 3, so the value starts at index 4 and may be empty.
    const char item = command[2];
    const std::string value = command.substr(4);
    const auto refusal = faults.refusals.find(item);
    // A configured refusal replaces the verdict; with any verdict but '0' the state stays
    // unchanged.
    char verdict = refusal == faults.refusals.end() ? '0' : refusal->second;
    if (verdict == '0') {
        int number = 0;
        if (item == '1')
            state.userName = value;
        else if (item == '2')
            state.timeZone = value;
        else if (item == '8')
            verdict = parseClock(value, state.clock) ? '0' : '1';
        else if (state.integers.count(item) != 0 && item != 'B' && item != 'M' &&
                 parseNumber(value, value[0] == '-' ? 1 : 0, value.size() - (value[0] == '-' ? 1 : 0),
                             number))
            state.integers[item] = value[0] == '-' ? -number : number;
        else
            verdict = '1';
    }
    return std::string{item, verdict} + kReplyEnd;
}

std::string measurementInfo(const RecorderState& state, int number) {
    // Measurements are numbered from 1, so number 1 is index 0 and 0 is as unknown as a number
    // past the end.
    if (number < 1 || number > static_cast<int>(state.measurements.size()))
        return std::string("I:NONE") + kReplyEnd;
    const Measurement& m = state.measurements[static_cast<std::size_t>(number - 1)];
    char head[32];
    // Twelve characters for numbers up to 999, which puts the first clock at character 12.
    std::snprintf(head, sizeof head, "I:%03d-------", number);
    char length[16];
    std::snprintf(length, sizeof length, "%07zu", m.data.size());
    // Characters 12-25 first clock, 30-31 the extra field, 34-47 second clock, 52-58 length.
    return std::string(head) + clockDigits(m.start) + "----" + twoDigits(m.extraField) + "--" +
           clockDigits(m.end) + "----" + length + kReplyEnd;
}

std::string measurementData(const RecorderState& state, const Faults& faults, int number) {
    // Gives the reference below something to bind to when there is no such measurement; the reply
    // is then a block of size 0, unlike the I:NONE of the info reply.
    static const std::vector<std::uint8_t> none;
    const bool exists = number >= 1 && number <= static_cast<int>(state.measurements.size());
    const std::vector<std::uint8_t>& data =
        exists ? state.measurements[static_cast<std::size_t>(number - 1)].data : none;
    char header[32];
    std::snprintf(header, sizeof header, "SIZE%07zu", data.size());
    // A replaced header changes the announced size alone; the data that follow are the same.
    // Without a fault, 3 bytes of data are announced as "SIZE0000003".
    std::string block = faults.dataHeader.value_or(header);
    block.append(data.begin(), data.end());
    block += faults.dataTrailer.value_or(kReplyEnd);
    return block;
}

} // namespace

std::vector<std::uint8_t> rrData(const std::vector<std::uint16_t>& intervals) {
    std::vector<std::uint8_t> data;
    data.reserve(intervals.size() * 2);
    for (const std::uint16_t value : intervals) {
        // Low byte first: 800 is 0x0320 and becomes 0x20, 0x03.
        data.push_back(static_cast<std::uint8_t>(value & 0xff));
        data.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    return data;
}

std::string clockDigits(const ClockFields& clock) {
    std::string digits;
    for (const int field : clock)
        digits += twoDigits(field);
    return digits;
}

std::optional<std::string> answer(RecorderState& state, const Faults& faults, const std::string& command) {
    // No value at all tells the caller to stay silent, unlike an empty body, which would still be
    // sent with the reply end.
    if (faults.silent || faults.ignoredCommands.count(command) != 0)
        return std::nullopt;
    // Comes before the commands proper, so a command with a replaced reply has no effect: CGERASE
    // then leaves the measurements in place.
    if (const auto body = faults.replyBodies.find(command); body != faults.replyBodies.end())
        return body->second + kReplyEnd;

    int number = 0;
    if (command == "CGERASE") {
        state.measurements.clear();
        return std::string(kReplyEnd);
    }
    // The length check keeps this apart from the three-character read below: "CGI001" asks for
    // measurement 1, while "CGI" reads the item I.
    if (command.size() == 6 && command.rfind("CGI", 0) == 0 && parseNumber(command, 3, 3, number))
        return measurementInfo(state, number);
    if (command.size() == 6 && command.rfind("CGD", 0) == 0 && parseNumber(command, 3, 3, number))
        return measurementData(state, faults, number);
    // The reply repeats the item before the value: "CGC" with two measurements gives "C:2" and the
    // reply end.
    if (command.size() == 3 && command.rfind("CG", 0) == 0)
        return std::string{command[2], ':'} + settingValue(state, command[2]) + kReplyEnd;
    if (command.size() >= 4 && command.rfind("CS", 0) == 0 && command[3] == ':')
        return setSetting(state, faults, command);
    return std::string("?") + kReplyEnd;
}

} // namespace hmoorsim
