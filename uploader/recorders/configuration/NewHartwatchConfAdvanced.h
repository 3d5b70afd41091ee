#pragma once

#include "recorders/NewHartwatchSettings.h"

#include <QString>
#include <QStringList>
#include <optional>

// The advanced settings of an HW2 recorder as the advanced settings window edits them: the
// alarms, the LED brightness and the accelerometer. Lists are by index; -1 is no selection.
struct NewHartwatchAdvancedChoices {
    bool battAlarm = false;
    QString battAlarmLevel;
    bool memAlarm = false;
    QString memAlarmLevel;
    QString ledBrightnessNormal;
    QString ledBrightnessNight;
    bool accelerometerEnabled = false;
    int sampleRateIndex = -1;
    int gScaleIndex = -1;
    int sampleSizeIndex = -1;
};

// The edits that must hold a per-cent value, in the order they are checked.
enum class NewHartwatchAdvancedField { BatteryAlarm, MemoryAlarm, LedNormal, LedNight };

namespace hw2conf {

QStringList sampleRateItems(); // "200Hz" ... "1.56Hz", code = index + 2
QStringList gScaleItems();     // "8G", "4G", "2G"
QStringList sampleSizeItems(); // "16bit" (code 2), "8bit" (code 1)

// The window's controls for a recorder's settings: a sampling code outside 2 ... 7 selects no
// rate; a g-scale other than 8 or 4 selects "2G".
NewHartwatchAdvancedChoices advancedChoicesOf(const NewHartwatchSettings& settings);

// The first edit without an integer from 1 to 100; the alarm levels count only while their
// alarm is on.
std::optional<NewHartwatchAdvancedField> firstInvalidField(const NewHartwatchAdvancedChoices& choices);
// The text identifier of the edit's label, which names it in the refusal.
QString fieldLabelTextId(NewHartwatchAdvancedField field);

// Valid choices over the recorder's settings: an alarm level is taken only while its alarm is
// on, and the sampling only while the accelerometer is on (a rate list without a selection keeps
// the recorder's code).
void applyAdvancedChoices(const NewHartwatchAdvancedChoices& choices, NewHartwatchSettings& settings);

} // namespace hw2conf
