/*
 * Checks a date-time type that holds days since 1899-12-30 as a double, with the time of day as
 * the fraction. The tests go from encoding and decoding through millisecond rounding, arithmetic
 * and pattern formatting to Qt conversion and display text. Several share the moment from
 * sample(); those on display text also set a locale or an interface language, which must not leak
 * into other tests.
 */
#include "platform/core/DateTime.h"

#include "testsupport/LocaleScope.h"

#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Single-digit month, hour, minute and millisecond show whether padding works; the time of day is
// 25530007 ms.
TDateTime sample() {
    return TDateTime::encode(2015, 9, 11, 7, 5, 30, 7);
}

TEST(DateTime, EncodeGivesDaysSinceTheEpochDay) {
    struct Case {
        DateTimeFields fields;
        double days;
    } cases[] = {
        {{1899, 12, 30, 0, 0, 0, 0}, 0.0},       {{1899, 12, 31, 0, 0, 0, 0}, 1.0},
        {{1899, 12, 30, 6, 0, 0, 0}, 0.25},      {{1899, 12, 29, 6, 0, 0, 0}, -1.25},
        {{1899, 12, 29, 0, 0, 0, 0}, -1.0},      {{1900, 1, 1, 0, 0, 0, 0}, 2.0},
        {{1970, 1, 1, 0, 0, 0, 0}, 25569.0},     {{2008, 1, 1, 0, 0, 0, 0}, 39448.0},
        {{2000, 2, 29, 12, 0, 0, 0}, 36585.5},   {{1, 1, 1, 0, 0, 0, 0}, -693593.0},
        {{9999, 12, 31, 0, 0, 0, 0}, 2958465.0},
    };
    for (const auto& c : cases) {
        const auto value = TDateTime::tryEncode(c.fields);
        ASSERT_TRUE(value) << c.days;
        EXPECT_DOUBLE_EQ(value->value(), c.days);
        EXPECT_EQ(value->decode(), c.fields) << c.days;
    }
}

// Each row breaks one field by a single step past its range: 29 February in a common year, hour
// 24, millisecond 1000, year 0 or 10000. The same row must give an empty result from tryEncode()
// and an exception from encode().
TEST(DateTime, InvalidFieldsAreRefused) {
    const DateTimeFields cases[] = {
        {2001, 2, 29, 0, 0, 0, 0},   {2000, 13, 1, 0, 0, 0, 0}, {2000, 0, 1, 0, 0, 0, 0},
        {2000, 1, 0, 0, 0, 0, 0},    {0, 1, 1, 0, 0, 0, 0},     {10000, 1, 1, 0, 0, 0, 0},
        {2000, 1, 1, 24, 0, 0, 0},   {2000, 1, 1, 0, 60, 0, 0}, {2000, 1, 1, 0, 0, 60, 0},
        {2000, 1, 1, 0, 0, 0, 1000}, {2000, 1, 1, -1, 0, 0, 0},
    };
    for (const auto& f : cases) {
        EXPECT_FALSE(TDateTime::tryEncode(f)) << f.year << "-" << f.month << "-" << f.day << " " << f.hour;
        EXPECT_THROW(TDateTime::encode(f.year, f.month, f.day, f.hour, f.minute, f.second, f.millisecond),
                     std::invalid_argument);
    }
}

TEST(DateTime, DecodeRoundsToTheMillisecondBeforeSplitting) {
    // A value a hair below a whole second, as sums of seconds produce: it must read back as that second.
    const TDateTime exact = TDateTime::encode(2015, 9, 11, 10, 0, 0);
    const TDateTime built(42258.0 + 36000.0 / 86400.0);
    // 1e-10 of a day is 8.64 microseconds, far less than half a millisecond, so rounding must
    // restore 10:00:00; cutting off instead would show 09:59:59.
    const TDateTime below(exact.value() - 1e-10);
    for (TDateTime value : {exact, built, below, TDateTime(std::nextafter(exact.value(), 0.0))}) {
        const DateTimeFields f = value.decode();
        EXPECT_EQ(f.hour, 10);
        EXPECT_EQ(f.minute, 0);
        EXPECT_EQ(f.second, 0);
        EXPECT_EQ(f.millisecond, 0);
        EXPECT_EQ(value.format("hh:nn:ss"), "10:00:00");
    }
    // Rounding may carry into the next day.
    const TDateTime endOfDay(TDateTime::encode(2015, 12, 31).value() + 1.0 - 1e-10);
    EXPECT_EQ(endOfDay.decode(), (DateTimeFields{2016, 1, 1, 0, 0, 0, 0}));
}

// The millisecond count runs straight through the epoch day while the day value does not: -1 ms is
// 1899-12-29 23:59:59.999, stored near -1.99999999. For -1.25 the count is -86400000 + 21600000 =
// -64800000.
TEST(DateTime, MillisecondsRoundTripOnAContinuousScale) {
    const std::int64_t cases[] = {0,         1,         -1,        86399999,      86400000,
                                  -86400000, -64800000, -86400001, 3408000000000, -59926608000000,
                                  1234567891};
    for (std::int64_t ms : cases) {
        const TDateTime value = TDateTime::fromMilliseconds(ms);
        EXPECT_EQ(value.toMilliseconds(), ms) << ms;
    }
    // The negative convention: 1899-12-29 06:00 is -1.25 and lies 18 hours before the epoch day.
    EXPECT_DOUBLE_EQ(TDateTime::fromMilliseconds(-64800000).value(), -1.25);
    EXPECT_EQ(TDateTime(-1.25).toMilliseconds(), -64800000);
    // Later moments have larger millisecond counts also before the epoch day.
    EXPECT_LT(TDateTime::encode(1899, 12, 29, 1).toMilliseconds(),
              TDateTime::encode(1899, 12, 29, 2).toMilliseconds());
}

TEST(DateTime, DateAndTimeParts) {
    const TDateTime value = sample();
    EXPECT_EQ(value.datePart(), TDateTime::encode(2015, 9, 11));
    EXPECT_TRUE(sameMillisecond(value.timePart(), TDateTime::encode(1899, 12, 30, 7, 5, 30, 7)));
    // The date part cuts toward zero and the time part stays positive.
    EXPECT_EQ(TDateTime(-1.25).datePart(), TDateTime(-1.0));
    EXPECT_DOUBLE_EQ(TDateTime(-1.25).timePart().value(), 0.25);
}

TEST(DateTime, SameMillisecondIgnoresRepresentationNoise) {
    const TDateTime a = sample();
    const TDateTime viaSum = TDateTime::encode(2015, 9, 11) + TDateTime(25530007.0 / 86400000.0);
    EXPECT_TRUE(sameMillisecond(a, viaSum));
    // The sample lies on a whole millisecond, so 0.4 ms more rounds back to it, while 1 ms either
    // way must tell the values apart.
    EXPECT_TRUE(sameMillisecond(a, a + 0.4 / 86400000.0));
    EXPECT_FALSE(sameMillisecond(a, a + 1.0 / 86400000.0));
    EXPECT_FALSE(sameMillisecond(a, a - 1.0 / 86400000.0));
}

TEST(DateTime, ArithmeticAndComparisonAreThoseOfTheDays) {
    const TDateTime a = sample();
    const TDateTime nextDay = a + TDateTime(1.0);
    EXPECT_EQ(nextDay.decode().day, 12);
    EXPECT_DOUBLE_EQ((nextDay - a).value(), 1.0);
    EXPECT_LT(a, nextDay);
    EXPECT_GT(nextDay, a);
    EXPECT_EQ(a + 0.5 - 0.5, a);
    TDateTime moved = a;
    moved += TDateTime(2.0);
    moved -= TDateTime(1.0);
    EXPECT_EQ(moved, nextDay);
}

// An m means minutes right after an hour field and months elsewhere: "hh:mm" ends in 05, but in
// "hh dd.mm" the day comes between and mm is 09. A run longer than a known field is split, so
// "ddd" is dd and then d, 11 and 11. Quoted text is copied, an unknown letter such as x stands for
// itself, and a single y gives two digits.
TEST(DateTime, FormatPatterns) {
    struct Case {
        const char* pattern;
        const char* text;
    } cases[] = {
        {"dd_mm_yyyy_hh_nn_ss", "11_09_2015_07_05_30"},
        {"dd.mm.yyyy hh:mm.ss", "11.09.2015 07:05.30"},
        {"hh:mm:ss", "07:05:30"},
        {"d.m.yy h:n:s", "11.9.15 7:5:30"},
        {"yyyy-mm-dd hh:nn:ss.zzz", "2015-09-11 07:05:30.007"},
        {"s.z", "30.7"},
        {"HH:MM", "07:05"},
        {"hh dd.mm", "07 11.09"},
        {"'dd' dd \"mm\" mm", "dd 11 mm 09"},
        {"yyyy/mm/dd", "2015/09/11"},
        {"ddd", "1111"},
        {"", ""},
        {"x-y", "x-15"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sample().format(QString::fromUtf8(c.pattern)), QString::fromUtf8(c.text)) << c.pattern;
    EXPECT_EQ(TDateTime::encode(987, 1, 2).format("yyyy yy"), "0987 87");
}

TEST(DateTime, QDateTimeConversionKeepsTheWallClockFields) {
    const QDateTime qt(QDate(2015, 9, 11), QTime(7, 5, 30, 7));
    EXPECT_TRUE(sameMillisecond(TDateTime::fromQDateTime(qt), sample()));
    EXPECT_EQ(sample().toQDateTime(), qt);
    // Asking for UTC only labels the fields; 07:05 stays 07:05.
    const QDateTime utc = sample().toQDateTime(Qt::UTC);
    EXPECT_EQ(utc.timeSpec(), Qt::UTC);
    EXPECT_EQ(utc.time(), QTime(7, 5, 30, 7));
    EXPECT_EQ(TDateTime::fromQDateTime(QDateTime()), TDateTime());
}

// Two readings of Qt's clock bracket the call. Equal counts are allowed, as all three may fall in
// one millisecond.
TEST(DateTime, NowIsTheLocalClock) {
    const TDateTime before = TDateTime::fromQDateTime(QDateTime::currentDateTime());
    const TDateTime now = TDateTime::now();
    const TDateTime after = TDateTime::fromQDateTime(QDateTime::currentDateTime());
    EXPECT_LE(before.toMilliseconds(), now.toMilliseconds());
    EXPECT_LE(now.toMilliseconds(), after.toMilliseconds());
}

TEST(DateTime, DisplayTextReadsBackToTheSecond) {
    for (const char* locale : {"fi_FI", "en_US", "sv_SE"}) {
        testsupport::LocaleScope scope(locale);
        const TDateTime value = TDateTime::encode(2031, 12, 24, 18, 30, 15);
        const QString text = value.toDisplayText();
        EXPECT_TRUE(text.contains("2031")) << qPrintable(text);
        const auto back = TDateTime::fromDisplayText(text);
        ASSERT_TRUE(back) << qPrintable(text);
        EXPECT_TRUE(sameMillisecond(*back, value)) << qPrintable(text);
        // Cutting at the last blank leaves the date, which must read back as midnight of that day.
        const QString dateOnly = text.left(text.lastIndexOf(u' '));
        const auto date = TDateTime::fromDisplayText(dateOnly);
        ASSERT_TRUE(date) << qPrintable(dateOnly);
        EXPECT_EQ(*date, value.datePart());
        EXPECT_FALSE(TDateTime::fromDisplayText("not a date"));
    }
}

// A window in Finnish or Swedish never names a month in English, whatever the system's locale;
// the system's own format stays where it speaks the interface language.
TEST(DateTime, DisplayTextFollowsTheInterfaceLanguage) {
    // The language in shown must win for the given system locale and interface language: English
    // keeps the C locale as it is, but over fi_FI it must switch to English.
    struct Case {
        const char* system;
        QLocale::Language interface;
        QLocale::Language shown;
    };
    const Case cases[] = {
        {"C", QLocale::Finnish, QLocale::Finnish},     {"C", QLocale::Swedish, QLocale::Swedish},
        {"C", QLocale::English, QLocale::C},           {"en_US", QLocale::Finnish, QLocale::Finnish},
        {"fi_FI", QLocale::Finnish, QLocale::Finnish}, {"sv_FI", QLocale::Swedish, QLocale::Swedish},
        {"fi_FI", QLocale::English, QLocale::English},
    };
    const TDateTime value = TDateTime::encode(2026, 12, 14, 8, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.system << " " << QLocale::languageToString(c.interface).toStdString());
        testsupport::LocaleScope scope(c.system);
        setDisplayLanguage(c.interface);
        EXPECT_EQ(displayLocale().language(), c.shown);
        // Compared as std::string, since == on two char pointers would compare addresses.
        if (c.system == std::string("sv_FI")) {
            EXPECT_EQ(displayLocale().territory(), QLocale::Finland) << "the system's own territory";
        }
        const QString text = value.toDisplayText();
        if (c.interface != QLocale::English) {
            // The search is case-sensitive, so a Swedish lower-case "dec" passes.
            EXPECT_FALSE(text.contains(QStringLiteral("Dec"))) << qPrintable(text);
        }
        const auto back = TDateTime::fromDisplayText(text);
        ASSERT_TRUE(back) << qPrintable(text);
        EXPECT_TRUE(sameMillisecond(*back, value)) << qPrintable(text);
        EXPECT_EQ(value.toDisplayDateText(),
                  displayLocale().toString(QDate(2026, 12, 14), QLocale::ShortFormat));
    }
    // Clears the last row's choice, which would otherwise carry over to tests run later in this
    // process.
    setDisplayLanguage(QLocale::AnyLanguage);
}

} // namespace
