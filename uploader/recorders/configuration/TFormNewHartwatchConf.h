#pragma once

#include "platform/vcl/Form.h"
#include "platform/vcl/Thread.h"
#include "recorders/Hw2Api.h"
#include "recorders/configuration/NewHartwatchConfActions.h"

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class TFormNewHartwatchAdvSettings;
class THVMButton;
class THVMCheckBox;
class THVMGroupBox;
class THVMLabel;
class TNewHartwatchReader;
class QToolButton;
namespace vcl {
class Timer;
}

// Shows the status of one connected HW2 recorder and edits its clock, user name, time zone and
// night mode; clears its memory and opens the advanced settings. The erase runs on a worker while
// the windows take no input; every other driver call is a single call on the user-interface
// thread through the window's own driver object, which lives from connectDevice to the window's
// close. Saving writes only the settings changed here. Every write (save, clock, clear) first
// looks for the recorder by the serial read and writes only to it.
class TFormNewHartwatchConf : public vcl::Form {
    Q_OBJECT

public:
    // What the window reaches outside itself; the program's by default.
    struct Environment {
        Hw2Api* api = nullptr;
        std::function<TDateTime()> now;
        std::function<bool()> loadAutoSync;
        std::function<void(bool)> storeAutoSync;
        TFormNewHartwatchAdvSettings* advancedSettings = nullptr;
    };

    explicit TFormNewHartwatchConf(QWidget* owner = nullptr);
    ~TFormNewHartwatchConf() override;

    void setEnvironment(Environment environment) { environment_ = std::move(environment); }

    // -1: the only connected recorder; another index: the recorder at that position. Then
    // readDevice. False when there is no such recorder or it cannot be read.
    bool connectDevice(int index);
    // As connectDevice, refused with the connection error when the recorder at that position does
    // not carry this serial.
    bool connectDevice(int index, const QString& expectedSerial);
    // Reads status and settings into the controls; false after the connection error.
    bool readDevice();
    int deviceIndex() const { return deviceIndex_; }

    THVMGroupBox* GroupBoxInfo;
    THVMLabel* LabelTextSerial;
    THVMLabel* LabelSerial;
    THVMLabel* LabelTextMeasurements;
    THVMLabel* LabelMeasurements;
    THVMLabel* LabelTextFirmware;
    THVMLabel* LabelFirmware;
    THVMLabel* LabelTextMemory;
    THVMLabel* LabelMemory;
    THVMLabel* LabelTextBatteryState;
    THVMLabel* LabelBatteryState;
    THVMLabel* LabelTextTime;
    THVMLabel* LabelTime;
    THVMButton* ButtonSyncTime;
    THVMButton* ButtonClearMemory;
    THVMCheckBox* CheckBoxAutoSyncHartwatch;
    THVMGroupBox* GroupBoxSettings;
    THVMCheckBox* CheckBoxNightMode;
    THVMLabel* LabelStart;
    QComboBox* ComboBoxNmStart;
    THVMLabel* LabelEnd;
    QComboBox* ComboBoxNmEnd;
    QToolButton* ButtonHelp;
    THVMLabel* HVMLabelTimeZone;
    QComboBox* ComboBoxTimeZone;
    THVMLabel* LabelTextUserName;
    QLineEdit* EditUserName;
    THVMButton* ButtonAdvSettings;
    THVMButton* ButtonOK;
    THVMButton* ButtonCancel;
    vcl::Timer* TimerClock;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    // readDevice, refused when the recorder read does not carry expectedSerial (unless empty).
    bool readDevice(const QString& expectedSerial);
    // Where the recorder read is connected now (kept in deviceIndex_); none after telling the
    // user it is no longer connected. Every write asks first.
    std::optional<int> findShownRecorder();
    void TimerClockTimer();
    void ButtonSyncTimeClick();
    void ButtonClearMemoryClick();
    void ButtonAdvSettingsClick();
    void ButtonHelpClick();
    void CheckBoxNightModeClick();
    void ButtonOKClick();
    void showReading(const NewHartwatchConfReading& reading);
    void showClock(TDateTime clock);
    NewHartwatchConfChoices choices() const;
    void layoutControls();
    TNewHartwatchReader& reader();
    Environment programEnvironment() const;

    Environment environment_;
    std::unique_ptr<TNewHartwatchReader> reader_;
    int deviceIndex_ = 0;
    QString serial_;
    std::optional<TDateTime> shownClock_;
};

// The program's one instance.
extern TFormNewHartwatchConf* FormNewHartwatchConf;
