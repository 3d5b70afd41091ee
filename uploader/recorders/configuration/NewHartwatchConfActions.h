#pragma once

#include "recorders/NewHartwatchDevice.h"

#include <QString>
#include <functional>
#include <optional>

// The second-generation configuration window's work on its recorder, each step a few single
// driver calls on the caller's thread.

// What the window shows of its recorder.
struct NewHartwatchConfReading {
    NewHartwatchInfo info;
    NewHartwatchSettings settings;
    int measurementCount = 0;
};

// The settings the window edits; a list without a selection is empty.
struct NewHartwatchConfChoices {
    bool nightMode = false;
    std::optional<int> nightModeStart;
    std::optional<int> nightModeEnd;
    std::optional<int> timeZone;
    QString deviceName;
};

enum class NewHartwatchConfSave { Saved, NoTimeZone, ConnectionError };

namespace hw2conf {

// The driver position to configure: -1 asks for the only connected recorder (none when there
// are none or several); another index must be below the count.
std::optional<int> connectIndex(NewHartwatchDevice& device, int requested);

// Status and settings, and the measurement count for the memory text; none when either of the
// first two could not be read.
std::optional<NewHartwatchConfReading> readRecorder(NewHartwatchDevice& device, int index);

// Reads the recorder's settings afresh, lets `modify` change them and writes the whole record
// back (setSettings: each brightness into all three of its pairs, every flag as 1 or 0). False
// when the read or the write failed.
bool modifySettings(NewHartwatchDevice& device, int index,
                    const std::function<void(NewHartwatchSettings&)>& modify);

// The window's settings over the recorder's: a night list without a selection keeps the
// recorder's hour.
void applyChoices(const NewHartwatchConfChoices& choices, NewHartwatchSettings& settings);

// Refused without a time zone; otherwise the settings with the window's choices are written.
NewHartwatchConfSave saveChoices(NewHartwatchDevice& device, int index,
                                 const NewHartwatchConfChoices& choices);

// The clock as the recorder will hold it: whole seconds.
TDateTime wholeSeconds(TDateTime time);

} // namespace hw2conf
