// Time and text conversions between the program's values and the messages' forms.
#include "webservice/Conversions.h"

#include "testsupport/SkipOnWindows.h"
#include "testsupport/TimeZoneScope.h"

#include <gtest/gtest.h>

namespace {

TDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return TDateTime::encode(y, mo, d, h, mi, s, ms);
}

// Milliseconds go to the nearest second instead of being cut: 499 ms gives 0, 600 ms gives 1000,
// and 18:30:00.700 becomes 18:30:01.
TEST(TimeConversions, dateTimeToEpochMsRoundsToWholeSeconds) {
    struct Row {
        TDateTime value;
        std::int64_t expected;
    };
    // The last row is day zero of TDateTime, 30 December 1899. It lies 25569 days before 1970, and
    // 25569 * 86400000 ms is 2209161600000, hence the negative result.
    const Row rows[] = {
        {at(1970, 1, 1), 0},
        {at(1970, 1, 1, 0, 0, 0, 499), 0},
        {at(1970, 1, 1, 0, 0, 0, 400), 0},
        {at(1970, 1, 1, 0, 0, 0, 600), 1000},
        {at(2010, 1, 1, 12), 1262347200000},
        {at(2010, 5, 20, 18, 30, 0, 700), 1274380201000},
        {at(1970, 1, 2, 12), 129600000},
        {TDateTime(0.0), -2209161600000},
    };
    for (const Row& row : rows)
        EXPECT_EQ(dateTimeToEpochMs(row.value), row.expected) << row.value.value();
}

// The day is cut at midnight, never rounded up: 23:59:59 on 1 January 2010 still gives the start
// of that day.
TEST(TimeConversions, dateToEpochMsDropsTheTimeOfDay) {
    EXPECT_EQ(dateToEpochMs(at(2010, 1, 1, 23, 59, 59)), 1262304000000);
    EXPECT_EQ(dateToEpochMs(at(1970, 1, 1, 12)), 0);
    EXPECT_EQ(dateToEpochMs(at(2010, 5, 20, 18, 30)), 1274313600000);
}

TEST(TimeConversions, epochMsToDateTimeDropsMilliseconds) {
    EXPECT_TRUE(sameMillisecond(epochMsToDateTime(1262347200999), at(2010, 1, 1, 12)));
    EXPECT_TRUE(sameMillisecond(epochMsToDateTime(0), at(1970, 1, 1)));
    // Before 1970 the fraction is cut towards zero: -1500 ms becomes -1 s, which is 23:59:59.
    // Rounding down would give -2 s and 23:59:58.
    EXPECT_TRUE(sameMillisecond(epochMsToDateTime(-1500), at(1969, 12, 31, 23, 59, 59)));
}

TEST(TimeConversions, wholeSecondsSurviveTheRoundTrip) {
    // The values cover a leap day and, last, the second after 2147483647, the largest signed
    // 32-bit count of seconds, so a 32-bit step on the way would show.
    for (const TDateTime value :
         {at(2008, 2, 29, 23, 59, 59), at(1999, 12, 31, 0, 0, 1), at(2038, 1, 19, 3, 14, 8)})
        EXPECT_TRUE(sameMillisecond(epochMsToDateTime(dateTimeToEpochMs(value)), value));
}

TEST(TimeConversions, utcToLocalFollowsTheZoneAndItsDaylightRule) {
    SKIP_ON_WINDOWS("the process's time zone comes from TZ only on Linux");
    {
        // Zone names of this family have their sign reversed, so the minus means ahead of UTC.
        testsupport::TimeZoneScope zone("Etc/GMT-2"); // UTC+2 without daylight saving
        EXPECT_TRUE(sameMillisecond(utcToLocalDateTime(at(2010, 1, 1, 10)), at(2010, 1, 1, 12)));
        EXPECT_TRUE(
            sameMillisecond(utcToLocalDateTime(epochMsToDateTime(1262347200000)), at(2010, 1, 1, 14)));
    }
    {
        // The same 10:00 UTC becomes 12:00 in January and 13:00 in July, so the offset must come
        // from the date converted, not from today's.
        testsupport::TimeZoneScope zone("Europe/Helsinki");
        EXPECT_TRUE(sameMillisecond(utcToLocalDateTime(at(2010, 1, 1, 10)), at(2010, 1, 1, 12)));
        EXPECT_TRUE(sameMillisecond(utcToLocalDateTime(at(2010, 7, 1, 10)), at(2010, 7, 1, 13)));
    }
}

TEST(TextConversions, utf8BothWays) {
    const QString text = QStringLiteral("\u00e4\u20ac");
    // The first character takes two bytes and the second three.
    EXPECT_EQ(unicodeStringToUtf8(text), "\xc3\xa4\xe2\x82\xac");
    EXPECT_EQ(utf8ToUnicodeString(unicodeStringToUtf8(text)), text);
    EXPECT_EQ(unicodeStringToUtf8(QString()), "");
    EXPECT_TRUE(utf8ToUnicodeString("").isEmpty());
}

TEST(TextConversions, decodingStopsAtZeroAndReplacesMalformedBytes) {
    // The explicit length of 5 keeps the zero byte and what follows it in the input; without it
    // the string would already end at "ab".
    EXPECT_EQ(utf8ToUnicodeString(std::string("ab\0cd", 5)), QStringLiteral("ab"));
    // The literal is split because b is a hexadecimal digit and would otherwise be read as part of
    // the \xff escape.
    EXPECT_EQ(utf8ToUnicodeString("a\xff"
                                  "b"),
              QStringLiteral("a\ufffdb"));
    EXPECT_FALSE(unicodeStringToUtf8(QString(QChar(0xD800))).empty()); // a lone surrogate gives some text
}

TEST(TextConversions, prefixEndsOnACharacterBoundary) {
    struct Row {
        std::string text;
        std::size_t max;
        std::string expected;
    };
    const std::string euro = "\xe2\x82\xac";
    // With 29 letters the limit of 30 falls after the first byte of the three-byte character, with
    // 28 after its second, and it is dropped whole both times. With 27 it ends exactly at 30 and
    // stays.
    const Row rows[] = {
        {std::string(30, 'a'), 30, std::string(30, 'a')},
        {std::string(31, 'a'), 30, std::string(30, 'a')},
        {std::string(29, 'a') + euro, 30, std::string(29, 'a')},
        {std::string(28, 'a') + euro, 30, std::string(28, 'a')},
        {std::string(27, 'a') + euro, 30, std::string(27, 'a') + euro},
        {std::string(27, 'a') + euro + "b", 30, std::string(27, 'a') + euro},
        {"", 30, ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(utf8Prefix(row.text, row.max), row.expected) << row.text;
}

} // namespace
