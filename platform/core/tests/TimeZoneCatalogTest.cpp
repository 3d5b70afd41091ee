/*
 * Checks the zone list, the lookups in it, the bias and text of a zone, the conversion from UTC
 * and the detection of the system's zone. A bias counts the minutes to add to local time to reach
 * UTC, so zones east of Greenwich are negative while their texts show a plus. Most checks call the
 * catalog directly; the system zone is read in a child process, because it depends on the TZ that
 * the process starts with.
 */
#include "platform/core/TimeZoneCatalog.h"

#include "testsupport/ChildProcess.h"
#include "testsupport/SkipOnWindows.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <set>

using namespace timezonecatalog;

namespace {

TEST(TimeZoneCatalog, ListsWindowsZonesInKeyOrderWithUniqueTexts) {
    const auto& all = zones();
    ASSERT_GT(all.size(), 100u);
    // insert().second is false for a value already in the set, which is how duplicates show up.
    std::set<QByteArray> ids;
    std::set<QString> texts;
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_FALSE(all[i].windowsId.isEmpty());
        EXPECT_TRUE(all[i].displayText.startsWith("(UTC")) << qPrintable(all[i].displayText);
        EXPECT_TRUE(ids.insert(all[i].windowsId).second) << all[i].windowsId.constData();
        EXPECT_TRUE(texts.insert(all[i].displayText).second) << qPrintable(all[i].displayText);
        // Strictly ascending without regard to case, so two ids that differ only in case would
        // fail as well.
        if (i > 0) {
            EXPECT_LT(QString(all[i - 1].windowsId).compare(QString(all[i].windowsId), Qt::CaseInsensitive),
                      0);
        }
    }
}

TEST(TimeZoneCatalog, KnownZonesCarryTheirStandardBias) {
    // The bias and the text have opposite signs: -330 is 5 * 60 + 30 minutes east, shown as
    // "(UTC+05:30) ", and 210 is 3 * 60 + 30 minutes west, shown as "(UTC-03:30) ".
    struct Case {
        const char* windowsId;
        int bias;
        const char* textStart;
        const char* city;
    } cases[] = {
        {"FLE Standard Time", -120, "(UTC+02:00) ", "Helsinki"},
        {"India Standard Time", -330, "(UTC+05:30) ", "Calcutta"},
        {"Nepal Standard Time", -345, "(UTC+05:45) ", "Katmandu"},
        {"UTC", 0, "(UTC+00:00) ", "UTC"},
        {"Pacific Standard Time", 480, "(UTC-08:00) ", "Los Angeles"},
        {"Newfoundland Standard Time", 210, "(UTC-03:30) ", "St Johns"},
    };
    for (const auto& c : cases) {
        const auto entry = findByWindowsId(c.windowsId);
        ASSERT_TRUE(entry) << c.windowsId;
        EXPECT_EQ(entry->standardBias, c.bias) << c.windowsId;
        EXPECT_TRUE(entry->displayText.startsWith(c.textStart)) << qPrintable(entry->displayText);
        EXPECT_TRUE(entry->displayText.contains(c.city)) << qPrintable(entry->displayText);
        // The text must lead back to the same zone, which works only while the texts are unique.
        const auto byText = findByDisplayText(entry->displayText);
        ASSERT_TRUE(byText);
        EXPECT_EQ(byText->windowsId, entry->windowsId);
    }
    EXPECT_FALSE(findByWindowsId("No Such Standard Time"));
    EXPECT_FALSE(findByWindowsId(""));
    EXPECT_FALSE(findByDisplayText("(UTC+02:00) Nowhere"));
}

TEST(TimeZoneCatalog, StandardBiasIgnoresDaylightSaving) {
    const QTimeZone helsinki("Europe/Helsinki");
    EXPECT_EQ(standardBias(helsinki, QDateTime(QDate(2024, 1, 15), QTime(12, 0), Qt::UTC)), -120);
    // Helsinki's clocks are three hours ahead in July, so a bias that followed daylight saving
    // would be -180 here.
    EXPECT_EQ(standardBias(helsinki, QDateTime(QDate(2024, 7, 15), QTime(12, 0), Qt::UTC)), -120);
    // For the same reason New York gives 300 in July, not the 240 of its summer clocks.
    EXPECT_EQ(
        standardBias(QTimeZone("America/New_York"), QDateTime(QDate(2024, 7, 15), QTime(12, 0), Qt::UTC)),
        300);
}

TEST(TimeZoneCatalog, DisplayTextSignAndPadding) {
    EXPECT_EQ(displayText(-330, "Kolkata"), "(UTC+05:30) Kolkata");
    EXPECT_EQ(displayText(210, "St Johns"), "(UTC-03:30) St Johns");
    EXPECT_EQ(displayText(0, "UTC"), "(UTC+00:00) UTC");
    // A name that looks like a placeholder of QString::arg must come through unchanged.
    EXPECT_EQ(displayText(-780, "%1"), "(UTC+13:00) %1");
}

TEST(TimeZoneCatalog, UtcToLocalAppliesTheRuleOfTheDate) {
    // Helsinki adds two hours in January and three in July. The other cases cross midnight: 22:00
    // plus 5:30 in Calcutta is 03:30 the next day, and 03:00 on 1 March less five hours in New
    // York is 22:00 on 29 February, as 2024 is a leap year.
    struct Case {
        const char* zone;
        TDateTime utc;
        TDateTime local;
    } cases[] = {
        {"Europe/Helsinki", TDateTime::encode(2024, 1, 15, 10, 0, 0, 250),
         TDateTime::encode(2024, 1, 15, 12, 0, 0, 250)},
        {"Europe/Helsinki", TDateTime::encode(2024, 7, 15, 10), TDateTime::encode(2024, 7, 15, 13)},
        // The name that both the zone files of Linux and the zone table of Windows know.
        {"Asia/Calcutta", TDateTime::encode(2024, 7, 15, 22), TDateTime::encode(2024, 7, 16, 3, 30)},
        {"America/New_York", TDateTime::encode(2024, 3, 1, 3), TDateTime::encode(2024, 2, 29, 22)},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(sameMillisecond(utcToLocal(c.utc, QTimeZone(c.zone)), c.local)) << c.zone;
    const TDateTime value = TDateTime::encode(2024, 1, 15, 10);
    // A default QTimeZone is invalid; the value then comes back as it went in.
    EXPECT_EQ(utcToLocal(value, QTimeZone()), value);
}

struct SystemZoneCase {
    const char* tz;
    const char* windowsId;
    const char* bias;
};

TEST(TimeZoneCatalog, SystemZoneFollowsTz) {
    SKIP_ON_WINDOWS("the system zone is Windows' own setting; TZ does not set it");
    // Asia/Kolkata is the newer name of the zone whose catalog text says Calcutta; both must lead
    // to the same Windows id.
    const SystemZoneCase cases[] = {
        {"Europe/Helsinki", "FLE Standard Time", "-120"},
        {"Asia/Kolkata", "India Standard Time", "-330"},
        {"America/New_York", "Eastern Standard Time", "300"},
        {"UTC", "UTC", "0"},
    };
    for (const auto& c : cases) {
        // One child for each zone, so that TZ is in place before any code there reads the system's
        // zone.
        EXPECT_EQ(testsupport::runTestInChild(
                      "TimeZoneCatalogChild.DISABLED_SystemZone",
                      {{"TZ", c.tz}, {"EXPECT_WINDOWS_ID", c.windowsId}, {"EXPECT_BIAS", c.bias}}),
                  0)
            << c.tz;
    }
}

// Runs only in a child started with TZ set.
TEST(TimeZoneCatalogChild, DISABLED_SystemZone) {
    const TimeZoneEntry zone = systemZone();
    EXPECT_EQ(zone.windowsId, QByteArray(std::getenv("EXPECT_WINDOWS_ID")));
    EXPECT_EQ(zone.standardBias, std::atoi(std::getenv("EXPECT_BIAS")));
    // The system's zone must also be in the list and carry the list's text, so that looking it up
    // finds the same entry.
    const auto listed = findByWindowsId(zone.windowsId);
    ASSERT_TRUE(listed);
    EXPECT_EQ(zone.displayText, listed->displayText);
}

} // namespace
