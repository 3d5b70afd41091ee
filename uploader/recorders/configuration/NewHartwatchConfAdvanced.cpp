/*
 * Converts a recorder's advanced settings into list positions and edit texts, checks the edited
 * texts, and converts them back. The order is advancedChoicesOf to fill the controls,
 * firstInvalidField on what the user left in them, then applyAdvancedChoices, which does no
 * checking of the texts itself. The item lists and the code constants are tied by position, so a
 * change to one needs the same change in the others.
 */
#include "recorders/configuration/NewHartwatchConfAdvanced.h"

#include "shell/common/TCommon.h"

namespace hw2conf {

namespace {

constexpr int firstSampleRateCode = 2;
constexpr int lastSampleRateCode = 7;
constexpr int sixteenBitCode = 2;
constexpr int eightBitCode = 1;
// Indexed by the position in gScaleItems, so both must keep the order 8, 4, 2.
constexpr int gScales[] = {8, 4, 2};

bool isPercent(const QString& text) {
    if (!TCommon::isInteger(text))
        return false;
    bool converted = false;
    const int value = text.toInt(&converted);
    // The flag refuses a number too large for int; the range refuses 0 and 101.
    return converted && value >= 1 && value <= 100;
}

} // namespace

QStringList sampleRateItems() {
    return {QStringLiteral("200Hz"),  QStringLiteral("100Hz"),  QStringLiteral("50Hz"),
            QStringLiteral("12.5Hz"), QStringLiteral("6.25Hz"), QStringLiteral("1.56Hz")};
}

QStringList gScaleItems() {
    return {QStringLiteral("8G"), QStringLiteral("4G"), QStringLiteral("2G")};
}

QStringList sampleSizeItems() {
    return {QStringLiteral("16bit"), QStringLiteral("8bit")};
}

NewHartwatchAdvancedChoices advancedChoicesOf(const NewHartwatchSettings& s) {
    NewHartwatchAdvancedChoices c;
    c.battAlarm = s.battAlarm;
    c.battAlarmLevel = QString::number(s.battAlarmLevel);
    c.memAlarm = s.memAlarm;
    c.memAlarmLevel = QString::number(s.memAlarmLevel);
    c.ledBrightnessNormal = QString::number(s.ledBrightnessNormal);
    c.ledBrightnessNight = QString::number(s.ledBrightnessNight);
    c.accelerometerEnabled = s.accelerometerEnabled;
    const bool knownRate = s.sampleRateCode >= firstSampleRateCode && s.sampleRateCode <= lastSampleRateCode;
    // Code 4 gives index 2, "50Hz"; codes 1 and 8 give -1.
    c.sampleRateIndex = knownRate ? s.sampleRateCode - firstSampleRateCode : -1;
    c.gScaleIndex = s.gScale == 8 ? 0 : s.gScale == 4 ? 1 : 2;
    // Any code other than 2 shows as "8bit", which applyAdvancedChoices writes back as 1 while the
    // accelerometer is on.
    c.sampleSizeIndex = s.sampleSizeCode == sixteenBitCode ? 0 : 1;
    return c;
}

std::optional<NewHartwatchAdvancedField> firstInvalidField(const NewHartwatchAdvancedChoices& c) {
    if (c.battAlarm && !isPercent(c.battAlarmLevel))
        return NewHartwatchAdvancedField::BatteryAlarm;
    if (c.memAlarm && !isPercent(c.memAlarmLevel))
        return NewHartwatchAdvancedField::MemoryAlarm;
    // The brightness edits are checked unconditionally because applyAdvancedChoices always takes
    // them.
    if (!isPercent(c.ledBrightnessNormal))
        return NewHartwatchAdvancedField::LedNormal;
    if (!isPercent(c.ledBrightnessNight))
        return NewHartwatchAdvancedField::LedNight;
    return std::nullopt;
}

QString fieldLabelTextId(NewHartwatchAdvancedField field) {
    switch (field) {
    case NewHartwatchAdvancedField::BatteryAlarm:
        return QStringLiteral("form_hartwatch_conf_text36");
    case NewHartwatchAdvancedField::MemoryAlarm:
        return QStringLiteral("form_hartwatch_conf_text38");
    case NewHartwatchAdvancedField::LedNormal:
        return QStringLiteral("form_hartwatch_conf_text41");
    case NewHartwatchAdvancedField::LedNight:
        // LedNight leaves the switch for the final return, which gives the function a result on
        // every path.
        break;
    }
    return QStringLiteral("form_hartwatch_conf_text42");
}

void applyAdvancedChoices(const NewHartwatchAdvancedChoices& c, NewHartwatchSettings& s) {
    s.battAlarm = c.battAlarm;
    // The level of an alarm that is off has not been validated and may be any text, which toInt
    // could turn into 0; the recorder's level stays instead.
    if (c.battAlarm)
        s.battAlarmLevel = c.battAlarmLevel.toInt();
    s.memAlarm = c.memAlarm;
    if (c.memAlarm)
        s.memAlarmLevel = c.memAlarmLevel.toInt();
    // Relies on firstInvalidField having found nothing, since toInt gives 0 for text that is not a
    // number.
    s.ledBrightnessNormal = c.ledBrightnessNormal.toInt();
    s.ledBrightnessNight = c.ledBrightnessNight.toInt();
    s.accelerometerEnabled = c.accelerometerEnabled;
    if (!c.accelerometerEnabled)
        return;
    // Index 5 gives code 7, the last one; -1 leaves the code as it was.
    if (c.sampleRateIndex >= 0 && c.sampleRateIndex <= lastSampleRateCode - firstSampleRateCode)
        s.sampleRateCode = c.sampleRateIndex + firstSampleRateCode;
    // The bounds keep the index inside the three entries of gScales.
    if (c.gScaleIndex >= 0 && c.gScaleIndex < 3)
        s.gScale = gScales[c.gScaleIndex];
    if (c.sampleSizeIndex >= 0)
        s.sampleSizeCode = c.sampleSizeIndex == 0 ? sixteenBitCode : eightBitCode;
}

} // namespace hw2conf
