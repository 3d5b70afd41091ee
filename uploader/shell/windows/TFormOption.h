#pragma once

#include "platform/vcl/Form.h"
#include "shell/windows/OptionsEditor.h"

#include <memory>

class QLabel;
class QLineEdit;
class THVMButton;
class THVMCheckBox;
class THVMGroupBox;
class THVMLabel;
class THVMTabSheet;
class THVMTimePicker;
namespace vcl {
class PageControl;
class RadioGroup;
} // namespace vcl

// The options dialog: language, files root folder, units, how recorders are read, merging, the
// service address and the proxy. Every show reloads the options; Apply and OK check the whole set
// and store it (the logic is OptionsEditor's).
class TFormOption : public vcl::Form {
    Q_OBJECT

public:
    explicit TFormOption(QWidget* owner = nullptr);
    ~TFormOption() override;

    // Where options are read and written (the program's options by default).
    void setOptions(OptionsAccess& options);

    // Set by an apply that found the stored service address differing from the typed one; false
    // at every show. The main window reads it after the dialog has closed.
    bool endpointChanged = false;

    void localizeLists();
    bool applyOptions();
    void EnableButtonApply();

    THVMButton* ButtonOK;
    THVMButton* ButtonCancel;
    THVMButton* ButtonApply;
    vcl::PageControl* PageControlOptions;
    THVMTabSheet* TabSheetGeneral;
    THVMTabSheet* TabSheetDezuriv;
    THVMTabSheet* TabSheetConnection;

    vcl::RadioGroup* RadioGroupLanguage;
    THVMGroupBox* HVMGroupBoxProfileFilesRootFolder;
    THVMLabel* HVMLabel1;
    QLineEdit* EditProfileFilesRootFolder;
    THVMButton* HVMButtonBrowseForProfileFilesRootFolder;
    vcl::RadioGroup* RGMeasurementUnit;

    THVMCheckBox* CheckBoxAutoSendLogs;
    THVMCheckBox* CheckBoxAutoSyncDezurivClock;
    THVMCheckBox* CheckBoxExportMeasurements;
    THVMCheckBox* CheckBoxShowInvalidStartTimeWarning;
    THVMCheckBox* CheckBoxShowTooShowMeasurementWarning;
    THVMCheckBox* CheckBoxConfirmDeviceConnection;
    THVMLabel* LabelConfirmDeviceConnection;
    vcl::RadioGroup* RadioGroupMerging;
    THVMLabel* HVMLabel2;
    THVMTimePicker* TimePickerMergeTimeLimit;
    QLabel* Label1;

    THVMGroupBox* HVMGroupBoxServiceEndpoint;
    QLineEdit* EditPrimaryServerAddress;
    THVMButton* ButtonRestoreDefaultEndpoint;
    THVMGroupBox* GroupBoxProxy;
    THVMLabel* HVMLabel3;
    QLineEdit* EditProxyAddress;
    THVMLabel* HVMLabel4;
    QLineEdit* EditProxyPort;
    THVMLabel* HVMLabel6;
    QLineEdit* EditProxyUsername;
    THVMLabel* HVMLabel5;
    QLineEdit* EditProxyPassword;

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildGeneralTab();
    void buildDezurivTab();
    void buildConnectionTab();
    void ButtonOKClick();
    void ButtonCancelClick();
    void ButtonApplyClick();
    void HVMButtonBrowseForProfileFilesRootFolderClick();
    void ButtonRestoreDefaultEndpointClick();
    void LabelConfirmDeviceConnectionClick();
    void showValues(const OptionValues& values);
    OptionValues typedValues() const;
    void switchLanguage(int languageIndex);
    void fitCheckBoxes();

    std::unique_ptr<OptionsEditor> editor_;
};

// The program's one options dialog, created at start-up.
extern TFormOption* FormOption;
