/*
 * Checks the translation between the recorder's zone text, a sign and four digits, and the display
 * texts of the zone list, in both directions. The link between the two is the bias in minutes,
 * whose sign is opposite to that of the text. A small made-up catalogue and one that throws
 * replace the program's own, which the last test uses.
 */
#include "recorders/configuration/HartwatchConfTimeZones.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using Step = HartwatchConfTimeZones::Step;

// Builds an entry from its display text and bias. The same text goes into the first and the third
// field, and the second stays empty.
TimeZoneEntry zone(const char* display, int bias) {
    return {QByteArray(display), QByteArray(), QString::fromLatin1(display), bias};
}

// In catalogue order; two zones share the bias 300 and the later one sorts first by name.
std::vector<TimeZoneEntry> smallCatalogue() {
    return {zone("Zulu Eastern", 300), zone("India", -330), zone("Atlantic Eastern", 300),
            zone("Greenwich", 0), zone("Helsinki", -120)};
}

HartwatchConfTimeZones small() {
    return HartwatchConfTimeZones(smallCatalogue);
}

// Making the object and asking it must not throw, though the catalogue function does: the failure
// is reported as Step::ReadCatalogue in the result.
HartwatchConfTimeZones failing() {
    return HartwatchConfTimeZones(
        []() -> std::vector<TimeZoneEntry> { throw std::runtime_error("no zones"); });
}

// -330 is 5 * 60 + 30 minutes east of UTC and gives "+0530"; 570 is 9 * 60 + 30 west and gives
// "-0930". Zero takes the minus sign, "-0000".
TEST(HartwatchConfTimeZones, TextOfABias) {
    const struct {
        int bias;
        const char* text;
    } cases[] = {{-330, "+0530"}, {0, "-0000"},    {300, "-0500"},
                 {-120, "+0200"}, {-765, "+1245"}, {570, "-0930"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bias);
        EXPECT_EQ(HartwatchConfTimeZones::textForBias(c.bias), QLatin1String(c.text));
    }
}

TEST(HartwatchConfTimeZones, TextOfAListEntry) {
    const struct {
        const char* name;
        HartwatchConfTimeZones zones;
        const char* display;
        const char* text;
        // Separate from step, because falling back to "+0200" is not always a failure: an empty or
        // unknown entry falls back with Step::None, an unreadable catalogue with
        // Step::ReadCatalogue.
        bool fellBack;
        Step step;
    } cases[] = {
        {"zone east of UTC", small(), "India", "+0530", false, Step::None},
        {"zone of UTC", small(), "Greenwich", "-0000", false, Step::None},
        {"zone west of UTC", small(), "Atlantic Eastern", "-0500", false, Step::None},
        {"nothing chosen", small(), "", "+0200", true, Step::None},
        {"unknown entry", small(), "Atlantis", "+0200", true, Step::None},
        {"catalogue unreadable", failing(), "India", "+0200", true, Step::ReadCatalogue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lookup = c.zones.textForDisplay(QString::fromLatin1(c.display));
        EXPECT_EQ(lookup.text, QLatin1String(c.text));
        EXPECT_EQ(lookup.fellBack, c.fellBack);
        EXPECT_EQ(lookup.failedStep, c.step);
    }
}

// "+0000" finds Greenwich although textForBias(0) writes "-0000", so either sign is read as zero.
// "+05:3" and "05300" have the right length of five and are still refused, so the sign and each
// digit matter. A well-formed text without a zone, such as "+0100", gives an empty display text
// and no failed step.
TEST(HartwatchConfTimeZones, ListEntryOfARecorderText) {
    const struct {
        const char* name;
        HartwatchConfTimeZones zones;
        const char* text;
        const char* display;
        Step step;
    } cases[] = {
        {"first of two zones with the bias, in catalogue order", small(), "-0500", "Zulu Eastern",
         Step::None},
        {"east of UTC", small(), "+0530", "India", Step::None},
        {"either sign of UTC", small(), "+0000", "Greenwich", Step::None},
        {"no zone with the bias", small(), "+0100", "", Step::None},
        {"empty text", small(), "", "", Step::None},
        {"not a sign and four digits", small(), "+05:3", "", Step::ReadRecorderText},
        {"no sign", small(), "05300", "", Step::ReadRecorderText},
        {"catalogue unreadable", failing(), "+0530", "", Step::ReadCatalogue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lookup = c.zones.displayForText(QString::fromLatin1(c.text));
        EXPECT_EQ(lookup.displayText, QLatin1String(c.display));
        EXPECT_EQ(lookup.failedStep, c.step);
    }
}

// The program's own catalogue has a zone of UTC+05:30 and gives it back for its text.
TEST(HartwatchConfTimeZones, ProgramCatalogueRoundTrip) {
    const HartwatchConfTimeZones zones;
    const auto display = zones.displayForText(QStringLiteral("+0530"));
    // Without a display text the lookup below would fall back to "+0200" and hide that the zone
    // was not found.
    ASSERT_FALSE(display.displayText.isEmpty());
    EXPECT_EQ(zones.textForDisplay(display.displayText).text, QStringLiteral("+0530"));
}

} // namespace
