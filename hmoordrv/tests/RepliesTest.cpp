/*
 * Pins down how the recorder's text replies become numbers and blocks, and which numbers and texts
 * may go into a command. Malformed replies are expected to give zeros instead of an error, whereas
 * the functions that build or check outgoing text report refusal through their bool result.
 */
#include "hmoordrv/Replies.h"

#include <gtest/gtest.h>

namespace hmoor {
namespace {

TEST(Replies, SerialReplies) {
    // The number is the six digits behind HV. Zero stands for a reply that does not fit as well as
    // for the serial 000000, so a caller cannot tell the two apart.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"S:HV123456\r\n>", 123456}, {"s:hv000042", 42}, {"S:HV000000", 0},
        {"S:XX123456", 0},           {"S:HV12", 0},      {"", 0},
        {"S:HVabcdef", 0},
    };
    for (const auto& [reply, serial] : cases)
        EXPECT_EQ(parseSerialReply(reply), serial) << reply;
}

TEST(Replies, DecimalTextIsZeroWhenNotANumber) {
    EXPECT_EQ(parseDecimal("87"), 87);
    EXPECT_EQ(parseDecimal("-1"), -1);
    EXPECT_EQ(parseDecimal("12ab"), 12);
    EXPECT_EQ(parseDecimal("ab"), 0);
    EXPECT_EQ(parseDecimal(""), 0);
    // Too large for 32 bits: the result is zero, not the nearest limit.
    EXPECT_EQ(parseDecimal("99999999999"), 0);
}

TEST(Replies, ClockTextForAKnownDate) {
    // 09:05:03 on Sunday 2 March 2014, weekday 1.
    const std::int32_t clock[7] = {3, 5, 9, 2, 3, 1, 14};
    std::string text;
    ASSERT_TRUE(formatClock(clock, text));
    EXPECT_EQ(text, "03050902030114");
    EXPECT_EQ(parseClock(text), (std::array<std::int32_t, 7>{3, 5, 9, 2, 3, 1, 14}));

    // Each clock field gets exactly two digits, so 100 has no place.
    const std::int32_t outOfRange[7] = {3, 5, 9, 2, 3, 1, 100};
    EXPECT_FALSE(formatClock(outOfRange, text));
    const std::int32_t negative[7] = {-1, 5, 9, 2, 3, 1, 14};
    EXPECT_FALSE(formatClock(negative, text));
}

TEST(Replies, MeasurementInformationFields) {
    //                        0         1         2         3         4         5
    //                        0123456789012345678901234567890123456789012345678901234567890
    const std::string reply = "I:001-------03050902030114----42--07061002030114----0001234\r\n>";
    // By the ruler above, the clocks start at 12 and 34, the extra field at 30 and the seven
    // length digits at 52.
    const MeasurementInfoBlock info = parseMeasurementInfo(reply);
    EXPECT_EQ(info.firstSecond, 3);
    EXPECT_EQ(info.firstMinute, 5);
    EXPECT_EQ(info.firstHour, 9);
    EXPECT_EQ(info.firstDay, 2);
    EXPECT_EQ(info.firstMonth, 3);
    EXPECT_EQ(info.firstWeekday, 1);
    EXPECT_EQ(info.firstYear, 14);
    EXPECT_EQ(info.secondSecond, 7);
    EXPECT_EQ(info.secondHour, 10);
    EXPECT_EQ(info.secondWeekday, 1);
    EXPECT_EQ(info.secondYear, 14);
    EXPECT_EQ(info.noEnd, 0);
    EXPECT_EQ(info.extraField, 42);
    EXPECT_EQ(info.dataLength, 1234);

    const std::string noEnd = "I:001-------03050902030114----42--00000000000000----0000000\r\n>";
    // A second clock of all zeros means that there is no end time; a reply too short to hold one
    // counts the same.
    EXPECT_EQ(parseMeasurementInfo(noEnd).noEnd, 1);
    const MeasurementInfoBlock shortReply = parseMeasurementInfo("I:NONE\r\n>");
    EXPECT_EQ(shortReply.dataLength, 0);
    EXPECT_EQ(shortReply.noEnd, 1);
}

TEST(Replies, CommandNumbersHaveThreeDigits) {
    std::string text;
    const std::pair<int, const char*> valid[] = {
        {0, "CGI000"}, {1, "CGI001"}, {12, "CGI012"}, {999, "CGI999"}};
    for (const auto& [number, command] : valid) {
        ASSERT_TRUE(commandWithNumber("CGI", number, text));
        EXPECT_EQ(text, command);
    }
    EXPECT_FALSE(commandWithNumber("CGI", -1, text));
    EXPECT_FALSE(commandWithNumber("CGI", 1000, text));
}

TEST(Replies, OnlyPrintableTerminatedTextIsSent) {
    // Judged byte by byte: control bytes, 7f and 80 to 9f are refused, while a0 and above pass,
    // whether they are Latin-1 or part of a UTF-8 letter.
    const std::pair<std::string, bool> cases[] = {
        {"Anna Virtanen", true}, {"", true},          {"+0200", true},    {"Name\rCGERASE", false},
        {"tab\there", false},    {"lead\x88", false}, {"del\x7f", false}, {"P\xe4ivi", true},
        {"\xa0\xff", true},      {"nel\x85", false},  {"c1\x9f", false},  {"\xc3\xa4iti", true},
    };
    for (const auto& [text, sendable] : cases) {
        char field[33] = {};
        // Copies at most 32 characters, so the zeroed array keeps its terminator.
        text.copy(field, sizeof field - 1);
        EXPECT_EQ(isSendableText(field, sizeof field), sendable) << text;
    }
    // Printable throughout, but refused because no zero byte lies within the field's size.
    char unterminated[7] = {'+', '0', '2', '0', '0', '0', '0'};
    EXPECT_FALSE(isSendableText(unterminated, sizeof unterminated));
}

} // namespace
} // namespace hmoor
