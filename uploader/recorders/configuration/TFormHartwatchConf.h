#pragma once

#include "platform/vcl/Form.h"
#include "recorders/configuration/HartwatchConfFlow.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimeEdit;
class THVMButton;
class THVMCheckBox;
class THVMGroupBox;
class THVMLabel;
class THVMRadioButton;
namespace vcl {
class Timer;
}

// The settings dialog of a first-generation recorder: serial number, clock, battery and memory;
// alarms, shutdown time, user name and time zone; clock synchronisation and clearing the memory.
// The caller runs connectDevice and shows the dialog modally only when it returned true. Writes
// and erases run through the wait window (TFormHartwatchWriter).
class TFormHartwatchConf : public vcl::Form, private HartwatchConfFlow::View {
    Q_OBJECT

public:
    explicit TFormHartwatchConf(QWidget* owner = nullptr);
    ~TFormHartwatchConf() override;

    // Uses the reader given (not owned), or finds the recorder with one of its own.
    bool connectDevice(HartwatchDevice* reader);

    // By default: the program's driver, reference clock, options, wait window and message box.
    void setEnvironment(HartwatchConfFlow::Environment environment) {
        flow_.setEnvironment(std::move(environment));
    }
    const HartwatchConfFlow::Environment& environment() const { return flow_.environment(); }

    THVMGroupBox* GroupBoxInfo;
    THVMLabel* LabelSerialCaption;
    QLabel* LabelSerial;
    THVMLabel* LabelMemoryCaption;
    QLabel* LabelMemory;
    THVMLabel* LabelBatteryCaption;
    QLabel* LabelBatteryState;
    THVMLabel* LabelTimeCaption;
    QLabel* LabelTime;
    THVMButton* ButtonSyncTime;
    THVMButton* ButtonClearMemory;
    THVMCheckBox* CheckBoxAutoSyncHartwatch;

    THVMGroupBox* GroupBoxSettings;
    THVMLabel* LabelBattAlarm;
    THVMRadioButton* RadioButtonBattAlarmOn;
    THVMRadioButton* RadioButtonBattAlarmOff;
    THVMLabel* LabelMemoryAlarm;
    THVMRadioButton* RadioButtonMemoryAlarmOn;
    THVMRadioButton* RadioButtonMemoryAlarmOff;
    THVMLabel* LabelBatteryVoltageAlarmLimit;
    QLineEdit* EditBatteryVoltageAlarmLimit;
    THVMLabel* LabelMemoryAlarmLimit;
    QLineEdit* EditMemoryAlarmLimit;
    THVMLabel* LabelShutdownTime;
    QTimeEdit* TimePickerShutdownTime;
    THVMLabel* LabelUserName;
    QLineEdit* EditUserName;
    THVMLabel* LabelTimeZone;
    QComboBox* ComboBoxTimeZone;

    THVMButton* ButtonOK;
    THVMButton* ButtonCancel;
    vcl::Timer* TimerClock;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void createInfoGroup();
    void createSettingsGroup();
    void fitToTexts();

    void showSettings(const HartwatchSettings& settings) override;
    void selectTimeZone(const QString& displayText) override;
    void showClock(TDateTime clock) override;
    void showMemoryInUse(const QString& text) override;
    void setClockRunning(bool running) override;
    bool autoSyncChecked() const override;
    void setAutoSyncChecked(bool checked) override;
    HartwatchConfEntries entries() const override;
    void focus(HartwatchConfField field) override;
    void closeDialog() override;

    QButtonGroup* batteryAlarm_;
    QButtonGroup* memoryAlarm_;
    HartwatchConfFlow flow_;
};

// The program's one instance.
extern TFormHartwatchConf* FormHartwatchConf;
