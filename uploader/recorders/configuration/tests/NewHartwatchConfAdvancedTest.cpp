/*
 * Checks the hw2conf functions behind the advanced settings window without opening a window.
 * Recorder settings are turned into control values (texts and list indexes) by advancedChoicesOf,
 * those are checked by firstInvalidField, and applyAdvancedChoices puts them back into a settings
 * record. The tests are tables of cases that start from the same baseline record and change just
 * the fields under test.
 */
#include "recorders/configuration/NewHartwatchConfAdvanced.h"

#include <gtest/gtest.h>

namespace {

// Baseline of the tables: battery alarm on with limit 20, memory alarm off with limit 10. With one
// alarm on and one off, a case can test either direction, and a case that expects a value to be
// kept compares with the numbers given here.
NewHartwatchSettings recorderSettings() {
    NewHartwatchSettings s;
    s.battAlarm = true;
    s.battAlarmLevel = 20;
    s.memAlarm = false;
    s.memAlarmLevel = 10;
    s.ledBrightnessNormal = 80;
    s.ledBrightnessNight = 20;
    s.accelerometerEnabled = true;
    s.sampleRateCode = 4;
    s.gScale = 4;
    s.sampleSizeCode = 1;
    return s;
}

TEST(NewHartwatchConfAdvancedTest, ControlsForRecorderValues) {
    struct Case {
        int rateCode, gScale, sizeCode;
        int rateIndex, gIndex, sizeIndex;
    };
    // The rate codes 2, 4 and 7 give index 0, 2 and 5, that is code - 2, while 1 and 8 give -1, no
    // selection. Range 8 is index 0 and 4 is index 1; the other values tried, 3, 2 and 16, fall to
    // index 2. Size code 2 is index 0, and codes 1 and 0 both give index 1.
    const Case cases[] = {{2, 8, 2, 0, 0, 0},
                          {7, 4, 1, 5, 1, 1},
                          {4, 3, 0, 2, 2, 1},
                          {1, 2, 2, -1, 2, 0},
                          {8, 16, 2, -1, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rateCode << " " << c.gScale << " " << c.sizeCode);
        NewHartwatchSettings s = recorderSettings();
        s.sampleRateCode = c.rateCode;
        s.gScale = c.gScale;
        s.sampleSizeCode = c.sizeCode;
        const NewHartwatchAdvancedChoices choices = hw2conf::advancedChoicesOf(s);
        EXPECT_EQ(choices.sampleRateIndex, c.rateIndex);
        EXPECT_EQ(choices.gScaleIndex, c.gIndex);
        EXPECT_EQ(choices.sampleSizeIndex, c.sizeIndex);
    }
}

TEST(NewHartwatchConfAdvancedTest, ValidationInItsOrder) {
    using Field = NewHartwatchAdvancedField;
    struct Case {
        const char* name;
        void (*edit)(NewHartwatchAdvancedChoices&);
        std::optional<Field> refused;
    };
    const Case cases[] = {
        {"as read", [](NewHartwatchAdvancedChoices&) {}, std::nullopt},
        {"battery 0", [](NewHartwatchAdvancedChoices& c) { c.battAlarmLevel = "0"; }, Field::BatteryAlarm},
        {"battery 101", [](NewHartwatchAdvancedChoices& c) { c.battAlarmLevel = "101"; },
         Field::BatteryAlarm},
        {"battery 100", [](NewHartwatchAdvancedChoices& c) { c.battAlarmLevel = "100"; }, std::nullopt},
        {"battery off with 0",
         [](NewHartwatchAdvancedChoices& c) {
             // With the alarm off its limit is not checked, so the 0 refused above passes here.
             c.battAlarm = false;
             c.battAlarmLevel = "0";
         },
         std::nullopt},
        {"memory on and empty",
         [](NewHartwatchAdvancedChoices& c) {
             // The baseline has this alarm off, so it must be turned on before the empty limit
             // counts as an error.
             c.memAlarm = true;
             c.memAlarmLevel = "";
         },
         Field::MemoryAlarm},
        {"normal LED empty", [](NewHartwatchAdvancedChoices& c) { c.ledBrightnessNormal = ""; },
         Field::LedNormal},
        {"night LED letters", [](NewHartwatchAdvancedChoices& c) { c.ledBrightnessNight = "5a"; },
         Field::LedNight},
        {"night LED negative", [](NewHartwatchAdvancedChoices& c) { c.ledBrightnessNight = "-5"; },
         Field::LedNight},
        {"first of several",
         [](NewHartwatchAdvancedChoices& c) {
             // Two bad fields at once: the battery limit is reported although the night LED was
             // spoilt first, so the order of the checks decides, not the order of the edits.
             c.ledBrightnessNight = "";
             c.battAlarmLevel = "x";
         },
         Field::BatteryAlarm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewHartwatchAdvancedChoices choices = hw2conf::advancedChoicesOf(recorderSettings());
        c.edit(choices);
        EXPECT_EQ(hw2conf::firstInvalidField(choices), c.refused);
    }
    EXPECT_EQ(hw2conf::fieldLabelTextId(Field::LedNight), "form_hartwatch_conf_text42");
    EXPECT_EQ(hw2conf::fieldLabelTextId(Field::MemoryAlarm), "form_hartwatch_conf_text38");
}

TEST(NewHartwatchConfAdvancedTest, ConditionalFieldsKeepTheRecorderValues) {
    struct Case {
        const char* name;
        void (*edit)(NewHartwatchAdvancedChoices&);
        void (*expect)(NewHartwatchSettings&);
    };
    const Case cases[] = {
        {"battery alarm off keeps the limit",
         [](NewHartwatchAdvancedChoices& c) {
             // The typed 55 is dropped because the alarm is off, and the baseline's 20 stays.
             c.battAlarm = false;
             c.battAlarmLevel = "55";
         },
         [](NewHartwatchSettings& s) { s.battAlarm = false; }},
        {"memory alarm on takes the limit",
         [](NewHartwatchAdvancedChoices& c) {
             c.memAlarm = true;
             c.memAlarmLevel = "30";
         },
         [](NewHartwatchSettings& s) {
             s.memAlarm = true;
             s.memAlarmLevel = 30;
         }},
        {"accelerometer off keeps rate, range and size",
         [](NewHartwatchAdvancedChoices& c) {
             // Index 0 in the three lists would give 2, 8 and 2; the baseline's 4, 4 and 1 must
             // survive instead.
             c.accelerometerEnabled = false;
             c.sampleRateIndex = 0;
             c.gScaleIndex = 0;
             c.sampleSizeIndex = 0;
         },
         [](NewHartwatchSettings& s) { s.accelerometerEnabled = false; }},
        {"accelerometer on takes the lists",
         [](NewHartwatchAdvancedChoices& c) {
             // The index mapping in reverse: rate 5 + 2 = 7, range index 2 is 2, size index 0 is
             // code 2.
             c.sampleRateIndex = 5;
             c.gScaleIndex = 2;
             c.sampleSizeIndex = 0;
         },
         [](NewHartwatchSettings& s) {
             s.sampleRateCode = 7;
             s.gScale = 2;
             s.sampleSizeCode = 2;
         }},
        {"no rate selected keeps the code", [](NewHartwatchAdvancedChoices& c) { c.sampleRateIndex = -1; },
         [](NewHartwatchSettings&) {}},
        {"brightness", [](NewHartwatchAdvancedChoices& c) { c.ledBrightnessNight = "7"; },
         [](NewHartwatchSettings& s) { s.ledBrightnessNight = 7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewHartwatchSettings settings = recorderSettings();
        NewHartwatchAdvancedChoices choices = hw2conf::advancedChoicesOf(settings);
        c.edit(choices);
        hw2conf::applyAdvancedChoices(choices, settings);
        // The expected record starts from a fresh baseline, so the comparison below also catches a
        // field that changed without being part of the case.
        NewHartwatchSettings expected = recorderSettings();
        c.expect(expected);
        EXPECT_EQ(settings.battAlarm, expected.battAlarm);
        EXPECT_EQ(settings.battAlarmLevel, expected.battAlarmLevel);
        EXPECT_EQ(settings.memAlarm, expected.memAlarm);
        EXPECT_EQ(settings.memAlarmLevel, expected.memAlarmLevel);
        EXPECT_EQ(settings.ledBrightnessNormal, expected.ledBrightnessNormal);
        EXPECT_EQ(settings.ledBrightnessNight, expected.ledBrightnessNight);
        EXPECT_EQ(settings.accelerometerEnabled, expected.accelerometerEnabled);
        EXPECT_EQ(settings.sampleRateCode, expected.sampleRateCode);
        EXPECT_EQ(settings.gScale, expected.gScale);
        EXPECT_EQ(settings.sampleSizeCode, expected.sampleSizeCode);
    }
}

} // namespace
