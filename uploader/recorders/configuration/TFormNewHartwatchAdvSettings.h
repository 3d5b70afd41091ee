#pragma once

#include "platform/vcl/Form.h"
#include "recorders/configuration/NewHartwatchConfAdvanced.h"

class NewHartwatchDevice;
class QComboBox;
class QLineEdit;
class THVMButton;
class THVMCheckBox;
class THVMGroupBox;
class THVMLabel;

// Edits the alarms, LED brightness and accelerometer of the recorder the configuration window
// has connected, through that window's driver object, and can restore the factory settings.
// Saving reads the recorder afresh and writes only the settings changed here.
class TFormNewHartwatchAdvSettings : public vcl::Form {
    Q_OBJECT

public:
    explicit TFormNewHartwatchAdvSettings(QWidget* owner = nullptr);

    // The configuration window's driver object (not owned), the recorder's position and its
    // serial: Save and "Defaults" look for the recorder with that serial first and write only to it.
    void setDevice(NewHartwatchDevice* device, int deviceIndex, const QString& serial);
    // Reads the recorder and fills the controls; false (after the connection error) when it
    // cannot be read, and then the window is not to be shown.
    bool loadSettings();
    // Set when the factory settings were restored during the last show.
    bool restored = false;

    THVMGroupBox* GroupBoxAlarm;
    THVMCheckBox* CheckBoxBattAlarm;
    QLineEdit* EditBattAlarm;
    THVMLabel* LabelBattAlarm;
    THVMCheckBox* CheckBoxMemoryAlarm;
    QLineEdit* EditMemoryAlarm;
    THVMLabel* LabelMemAlarm;
    THVMGroupBox* GroupBoxLED;
    THVMLabel* LabelLEDNormal;
    QLineEdit* EditLEDNormal;
    THVMLabel* LabelLEDNormalRange;
    THVMLabel* LabelLEDNight;
    QLineEdit* EditLEDNight;
    THVMLabel* LabelLEDNightRange;
    THVMGroupBox* GroupBoxAccelerometer;
    THVMCheckBox* CheckBoxAccEnabled;
    THVMLabel* LabelSampleRate;
    QComboBox* ComboBoxSampleFreq;
    THVMLabel* LabelGScale;
    QComboBox* ComboBoxGScale;
    THVMLabel* LabelSampleSize;
    QComboBox* ComboBoxSampleSize;
    THVMButton* ButtonDefaults;
    THVMButton* ButtonOK;
    THVMButton* ButtonCancel;

protected:
    void FormShow() override;

private:
    void ButtonOKClick();
    void ButtonDefaultsClick();
    void CheckBoxBattAlarmClick();
    void CheckBoxMemoryAlarmClick();
    void CheckBoxAccEnabledClick();
    void showChoices(const NewHartwatchAdvancedChoices& choices);
    NewHartwatchAdvancedChoices choices() const;
    QLineEdit* edit(NewHartwatchAdvancedField field) const;
    void refuse(NewHartwatchAdvancedField field);
    void layoutControls();
    // Where the recorder is connected now (kept in deviceIndex_); false after telling the user it
    // is no longer connected.
    bool findShownRecorder();

    NewHartwatchDevice* device_ = nullptr;
    int deviceIndex_ = 0;
    QString serial_;
};

// The program's one instance.
extern TFormNewHartwatchAdvSettings* FormNewHartwatchAdvSettings;
