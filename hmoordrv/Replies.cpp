/*
 * Converts between the recorder's text replies and the numbers and records of the C interface. The
 * parse functions rest on parseDecimal and twoDigitField, which turn missing or malformed digits
 * into 0, so a short reply yields zeros instead of an error. In the other direction formatClock,
 * commandWithNumber and isSendableText check values before they go into a command, and report a
 * bad one by returning false.
 */
#include "hmoordrv/Replies.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

namespace hmoor {

std::int32_t parseDecimal(std::string_view text) {
    std::int32_t value = 0;
    // from_chars stops at the first character that is no digit, so "12ab" gives 12; a number too
    // large for 32 bits gives 0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    return error == std::errc{} ? value : 0;
}

std::int32_t twoDigitField(std::string_view text, std::size_t position) {
    if (position >= text.size())
        return 0;
    return parseDecimal(text.substr(position, 2));
}

std::int32_t parseSerialReply(std::string_view reply) {
    constexpr std::string_view prefix = "S:HV";
    // The shortest accepted reply has ten characters: "S:HV123456" gives 123456. A serial of
    // 000000 cannot be told from a foreign reply.
    if (reply.size() < prefix.size() + 6)
        return 0;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(reply[i])) != prefix[i])
            return 0;
    }
    return parseDecimal(reply.substr(prefix.size(), 6));
}

std::array<std::int32_t, 7> parseClock(std::string_view text) {
    std::array<std::int32_t, 7> fields{};
    for (std::size_t i = 0; i < fields.size(); ++i)
        fields[i] = twoDigitField(text, 2 * i);
    return fields;
}

MeasurementInfoBlock parseMeasurementInfo(std::string_view reply) {
    // On the wire each clock runs second, minute, hour, day, month, weekday, year; the record
    // keeps the year before the weekday.
    const auto first = parseClock(reply.substr(std::min<std::size_t>(12, reply.size())));
    const auto second = parseClock(reply.substr(std::min<std::size_t>(34, reply.size())));
    MeasurementInfoBlock info{};
    info.firstSecond = first[0];
    info.firstMinute = first[1];
    info.firstHour = first[2];
    info.firstDay = first[3];
    info.firstMonth = first[4];
    info.firstWeekday = first[5];
    info.firstYear = first[6];
    info.secondSecond = second[0];
    info.secondMinute = second[1];
    info.secondHour = second[2];
    info.secondDay = second[3];
    info.secondMonth = second[4];
    info.secondWeekday = second[5];
    info.secondYear = second[6];
    std::int32_t secondSum = 0;
    for (const std::int32_t field : second)
        secondSum += field;
    // A reply too short to hold the second clock also counts as having no end.
    info.noEnd = secondSum == 0 ? 1 : 0;
    info.extraField = twoDigitField(reply, 30);
    info.dataLength = reply.size() > 52 ? parseDecimal(reply.substr(52, 7)) : 0;
    return info;
}

bool formatClock(const std::int32_t (&clock)[7], std::string& text) {
    text.clear();
    for (const std::int32_t field : clock) {
        // Two digits are all a field gets. On failure text keeps the fields written so far.
        if (field < 0 || field > 99)
            return false;
        text += static_cast<char>('0' + field / 10);
        text += static_cast<char>('0' + field % 10);
    }
    return true;
}

bool commandWithNumber(std::string_view command, int number, std::string& text) {
    if (number < 0 || number > 999)
        return false;
    text = command;
    // 12 becomes 0, 1 and 2, hence "012".
    text += static_cast<char>('0' + number / 100);
    text += static_cast<char>('0' + number / 10 % 10);
    text += static_cast<char>('0' + number % 10);
    return true;
}

bool isSendableText(const char* field, std::size_t size) {
    const std::size_t length = strnlen(field, size);
    // No NUL within size bytes means the field is unterminated.
    if (length == size)
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        // As a signed char, 0xe4 would be negative and fall under the 0x20 limit; unsigned, it
        // passes, while 0x88 is refused.
        const auto byte = static_cast<unsigned char>(field[i]);
        if (byte < 0x20 || (byte >= 0x7f && byte < 0xa0))
            return false;
    }
    return true;
}

} // namespace hmoor
