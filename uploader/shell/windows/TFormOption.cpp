/*
 * Builds the options dialog in code and carries option values between its controls and the
 * OptionsEditor in editor_. The constructor makes the controls and ties their change events to the
 * Apply button. FormShow fills them from editor_->load(), while Apply and OK gather them with
 * typedValues() and hand them to editor_->apply(), which answers with an empty string or the
 * identifier of a refusal text. The enabled state of ButtonApply doubles as the mark for unsaved
 * changes, so OK stores nothing while it is disabled. The editor can call back into
 * switchLanguage(), which rewrites the captions while the dialog is open.
 */
#include "shell/windows/TFormOption.h"

#include "platform/vcl/ControlGrowth.h"
#include "platform/vcl/Design.h"
#include "platform/vcl/PageControl.h"
#include "platform/vcl/RadioGroup.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/controls/THVMTimePicker.h"
#include "shell/texts/TLocalizationHandler.h"

#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpressionValidator>

// The constructor does not set this pointer; whoever creates the dialog has to assign it.
TFormOption* FormOption = nullptr;

namespace {

// A text identifier, not a caption: localizeLists() looks it up for the window title, and the
// message boxes are given it as it stands.
const QString optionsTitle = QStringLiteral("form_options_text1");
constexpr int unboundedEditLength = 32767; // QLineEdit's own limit

QLineEdit* makeEdit(QWidget* parent, const QRect& geometry) {
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(geometry);
    return edit;
}

// The width of 316 is what fitCheckBoxes() later compares with the room the translated caption
// needs.
THVMCheckBox* makeCheckBox(QWidget* parent, const char* identifier, int top) {
    auto* box = new THVMCheckBox(parent, QString::fromLatin1(identifier));
    box->setGeometry(8, top, 316, 20);
    return box;
}

// Replaces the captions of a group but keeps the choice: the index is read before setItems() and
// put back afterwards, so a language switch does not lose what the user picked.
void fillList(vcl::RadioGroup* group, const char* caption, std::initializer_list<const char*> items) {
    const TLocalizationHandler& texts = localizationHandler();
    const int selected = group->itemIndex();
    group->setTitle(texts.getText(QString::fromLatin1(caption)));
    QStringList captions;
    for (const char* item : items)
        captions << texts.getText(QString::fromLatin1(item));
    group->setItems(captions);
    group->setItemIndex(selected);
}

} // namespace

TFormOption::TFormOption(QWidget* owner) : vcl::Form(owner) {
    setObjectName(QStringLiteral("FormOption"));
    useDesignedFont(8);
    // Wider than designed (308) so the texts fit in this platform's fonts.
    setClientSize(352, 396);
    // Creates editor_, which FormShow and applyOptions use without a null check, so this must stay
    // in the constructor.
    setOptions(programOptions());

    PageControlOptions = vcl::named(new vcl::PageControl(this), "PageControlOptions");
    PageControlOptions->setGeometry(8, 8, 336, 348);
    PageControlOptions->setUsesScrollButtons(false);
    TabSheetGeneral = new THVMTabSheet(PageControlOptions, QStringLiteral("form_options_text5"));
    TabSheetDezuriv = new THVMTabSheet(PageControlOptions, QStringLiteral("form_options_text6"));
    TabSheetConnection = new THVMTabSheet(PageControlOptions, QStringLiteral("form_options_text27"));
    buildGeneralTab();
    buildDezurivTab();
    buildConnectionTab();

    ButtonOK = vcl::named(new THVMButton(this, QStringLiteral("gen_button_ok")), "ButtonOK");
    ButtonOK->setGeometry(108, 364, 75, 25);
    ButtonOK->setDefault(true);
    ButtonOK->OnClick = [this](QObject*) { ButtonOKClick(); };
    ButtonCancel = vcl::named(new THVMButton(this, QStringLiteral("gen_button_cancel")), "ButtonCancel");
    ButtonCancel->setGeometry(189, 364, 75, 25);
    ButtonCancel->OnClick = [this](QObject*) { ButtonCancelClick(); };
    setCancelButton(ButtonCancel);
    ButtonApply = vcl::named(new THVMButton(this, QStringLiteral("gen_button_apply")), "ButtonApply");
    ButtonApply->setGeometry(270, 364, 75, 25);
    // Nothing has been changed yet, and OK takes an enabled Apply button to mean there is
    // something to store.
    ButtonApply->setEnabled(false);
    ButtonApply->OnClick = [this](QObject*) { ButtonApplyClick(); };

    // The wiring has to follow the three build methods, because these loops read control pointers
    // that are not set before them.
    const auto changed = [this] { EnableButtonApply(); };
    for (vcl::RadioGroup* group : {RadioGroupLanguage, RGMeasurementUnit, RadioGroupMerging})
        group->OnClick = [this](QObject*) { EnableButtonApply(); };
    for (THVMCheckBox* box : {CheckBoxAutoSendLogs, CheckBoxAutoSyncDezurivClock, CheckBoxExportMeasurements,
                              CheckBoxShowInvalidStartTimeWarning, CheckBoxShowTooShowMeasurementWarning,
                              CheckBoxConfirmDeviceConnection})
        connect(box, &QCheckBox::toggled, this, changed);
    // textChanged also fires when code calls setText(), which is why FormShow disables Apply again
    // after loading.
    for (QLineEdit* edit : {EditProfileFilesRootFolder, EditPrimaryServerAddress, EditProxyAddress,
                            EditProxyPort, EditProxyUsername, EditProxyPassword})
        connect(edit, &QLineEdit::textChanged, this, changed);
    TimePickerMergeTimeLimit->OnChange = [this](QObject*) { EnableButtonApply(); };
    // The radio groups were built without items; their captions are first filled in here.
    localizeLists();
}

TFormOption::~TFormOption() = default;

void TFormOption::buildGeneralTab() {
    RadioGroupLanguage = vcl::named(new vcl::RadioGroup(TabSheetGeneral), "RadioGroupLanguage");
    RadioGroupLanguage->setGeometry(8, 8, 314, 92);

    HVMGroupBoxProfileFilesRootFolder =
        new THVMGroupBox(TabSheetGeneral, QStringLiteral("form_options_text3"));
    HVMGroupBoxProfileFilesRootFolder->setGeometry(8, 108, 314, 100);
    HVMLabel1 = new THVMLabel(HVMGroupBoxProfileFilesRootFolder, QStringLiteral("form_options_text4"));
    HVMLabel1->setGeometry(10, 20, 200, 16);
    EditProfileFilesRootFolder = vcl::named(
        makeEdit(HVMGroupBoxProfileFilesRootFolder, QRect(10, 38, 294, 22)), "EditProfileFilesRootFolder");
    // The folder cannot be typed. It changes through the Browse button, so a new path passes
    // judgeChosenFolder() first.
    EditProfileFilesRootFolder->setEnabled(false);
    HVMButtonBrowseForProfileFilesRootFolder =
        new THVMButton(HVMGroupBoxProfileFilesRootFolder, QStringLiteral("gen_button_browse"));
    HVMButtonBrowseForProfileFilesRootFolder->setGeometry(214, 66, 90, 25);
    HVMButtonBrowseForProfileFilesRootFolder->OnClick = [this](QObject*) {
        HVMButtonBrowseForProfileFilesRootFolderClick();
    };

    RGMeasurementUnit = vcl::named(new vcl::RadioGroup(TabSheetGeneral), "RGMeasurementUnit");
    RGMeasurementUnit->setGeometry(8, 216, 314, 70);
}

void TFormOption::buildDezurivTab() {
    CheckBoxAutoSendLogs = makeCheckBox(TabSheetDezuriv, "form_options_text10", 8);
    CheckBoxAutoSyncDezurivClock = makeCheckBox(TabSheetDezuriv, "form_options_text11", 30);
    CheckBoxExportMeasurements = makeCheckBox(TabSheetDezuriv, "form_options_text17", 52);
    CheckBoxShowInvalidStartTimeWarning = makeCheckBox(TabSheetDezuriv, "form_options_text18", 74);
    CheckBoxShowTooShowMeasurementWarning = makeCheckBox(TabSheetDezuriv, "form_options_text19", 96);
    // This box has no caption of its own. The text stands in a label beside it that can wrap over
    // two lines, and the event filter makes a click on that label act like a click on the box.
    CheckBoxConfirmDeviceConnection = new THVMCheckBox(TabSheetDezuriv);
    CheckBoxConfirmDeviceConnection->setGeometry(8, 120, 18, 20);
    LabelConfirmDeviceConnection = new THVMLabel(TabSheetDezuriv, QStringLiteral("form_options_text26"));
    LabelConfirmDeviceConnection->setGeometry(28, 118, 294, 30);
    LabelConfirmDeviceConnection->setWordWrap(true);
    LabelConfirmDeviceConnection->installEventFilter(this);

    RadioGroupMerging = vcl::named(new vcl::RadioGroup(TabSheetDezuriv), "RadioGroupMerging");
    RadioGroupMerging->setGeometry(8, 156, 314, 88);

    HVMLabel2 = new THVMLabel(TabSheetDezuriv, QStringLiteral("form_options_text12"));
    HVMLabel2->setGeometry(8, 252, 314, 16);
    TimePickerMergeTimeLimit = new THVMTimePicker(TabSheetDezuriv);
    TimePickerMergeTimeLimit->setGeometry(8, 272, 100, 22);
    Label1 = new QLabel(QStringLiteral("(hh:mm:ss)"), TabSheetDezuriv);
    Label1->setGeometry(116, 275, 100, 16);
}

void TFormOption::buildConnectionTab() {
    HVMGroupBoxServiceEndpoint = new THVMGroupBox(TabSheetConnection, QStringLiteral("form_options_text8"));
    HVMGroupBoxServiceEndpoint->setGeometry(8, 8, 314, 88);
    EditPrimaryServerAddress = makeEdit(HVMGroupBoxServiceEndpoint, QRect(10, 24, 294, 22));
    ButtonRestoreDefaultEndpoint =
        new THVMButton(HVMGroupBoxServiceEndpoint, QStringLiteral("form_options_text9"));
    ButtonRestoreDefaultEndpoint->setGeometry(184, 54, 120, 25);
    ButtonRestoreDefaultEndpoint->OnClick = [this](QObject*) { ButtonRestoreDefaultEndpointClick(); };

    GroupBoxProxy = new THVMGroupBox(TabSheetConnection, QStringLiteral("form_options_text32"));
    GroupBoxProxy->setGeometry(8, 104, 314, 140);
    // Takes the label and edit pointers by reference, so the new controls land in the members
    // passed in. The label sits 3 pixels below the top of its edit to line up the texts: top 24
    // puts the label at 27 and the edit at 24.
    const auto row = [this](THVMLabel*& label, const char* identifier, QLineEdit*& edit, int top, int width) {
        label = new THVMLabel(GroupBoxProxy, QString::fromLatin1(identifier));
        label->setGeometry(10, top + 3, 90, 16);
        edit = makeEdit(GroupBoxProxy, QRect(102, top, width, 22));
    };
    row(HVMLabel3, "form_options_text28", EditProxyAddress, 24, 202);
    row(HVMLabel4, "form_options_text29", EditProxyPort, 52, 60);
    row(HVMLabel6, "gen_username", EditProxyUsername, 80, 202);
    row(HVMLabel5, "gen_password", EditProxyPassword, 108, 202);
    // Length and validator limit the characters, not the number: an empty field and 99999 can both
    // be entered, and the port goes to editor_->apply() as text.
    EditProxyPort->setMaxLength(5);
    EditProxyPort->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), EditProxyPort));
    // Shown as one mask character each; Qt also refuses to copy it out.
    EditProxyPassword->setEchoMode(QLineEdit::Password);
}

// Replaces the editor together with its three callbacks: the default files folder, the default
// service address and the language switch. The last one captures this, which holds because the
// dialog owns the editor. Controls keep their present contents until the next FormShow loads from
// the new editor.
void TFormOption::setOptions(OptionsAccess& options) {
    editor_ = std::make_unique<OptionsEditor>(
        options, OptionsEditor::Environment{[] { return common().getFilesRootDir(); },
                                            [] { return TCommon::getDefaultServiceEndpoint(); },
                                            [this](int languageIndex) { switchLanguage(languageIndex); }});
}

// Handles the texts that are set here by hand: the window title and the radio groups. It runs at
// construction, at every show and after a language switch. fitCheckBoxes() comes last.
void TFormOption::localizeLists() {
    setWindowTitle(localizedText(optionsTitle));
    // The position in this list is the stored languageIndex: Finnish is 0, English 1, Swedish 2.
    // indexToLanguage() receives the same number in switchLanguage(), so the order here must match
    // it. The other two lists are tied to mergingIndex and unitsIndex in the same way.
    fillList(RadioGroupLanguage, "form_options_text2",
             {"gen_language_finnish", "gen_language_english", "gen_language_swedish"});
    fillList(RadioGroupMerging, "form_options_text13",
             {"form_options_text14", "form_options_text15", "form_options_text16"});
    fillList(RGMeasurementUnit, "form_options_text22", {"form_options_text23", "form_options_text24"});
    fitCheckBoxes();
}

// The captions of some languages, in some platforms' fonts, are wider than designed: the dialog
// grows to show them whole.
void TFormOption::fitCheckBoxes() {
    // CheckBoxConfirmDeviceConnection is left out because its text is in the wrapping label. The
    // amount passed is the missing width: a box 316 wide whose caption needs 340 asks for 24 more.
    for (THVMCheckBox* box : {CheckBoxAutoSendLogs, CheckBoxAutoSyncDezurivClock, CheckBoxExportMeasurements,
                              CheckBoxShowInvalidStartTimeWarning, CheckBoxShowTooShowMeasurementWarning})
        vcl::growWithWindow(*box, box->sizeHint().width() - box->width());
}

void TFormOption::FormShow() {
    // Comes before showValues(), so that the groups have their items when an index is selected in
    // them.
    localizeLists();
    // Both flags are cleared, since applyOptions() copies the editor's flag into the dialog's; an
    // old value in either could report a change from an earlier show.
    endpointChanged = false;
    editor_->resetEndpointChanged();
    // Bounded to what the store keeps, so a longer password cannot be typed or pasted.
    EditProxyPassword->setMaxLength(int(editor_->maxProxyPasswordLength().value_or(unboundedEditLength)));
    // Has to follow setMaxLength(), because QLineEdit cuts text to the limit in force.
    showValues(editor_->load());
    // Loading the controls raised their change events.
    ButtonApply->setEnabled(false);
    centerOnScreen();
}

// Setting the controls raises their change events and so enables Apply; the caller must disable it
// afterwards.
void TFormOption::showValues(const OptionValues& values) {
    RadioGroupLanguage->setItemIndex(values.languageIndex);
    // In the system's own form: backslashes on Windows.
    EditProfileFilesRootFolder->setText(QDir::toNativeSeparators(values.filesRootFolder));
    RGMeasurementUnit->setItemIndex(values.unitsIndex);
    CheckBoxAutoSendLogs->setChecked(values.loadAndDeleteMeasurementsAutomatically);
    CheckBoxAutoSyncDezurivClock->setChecked(values.autoSyncClock);
    CheckBoxExportMeasurements->setChecked(values.exportRRFiles);
    CheckBoxShowInvalidStartTimeWarning->setChecked(values.showMeasurementStartTimeWarning);
    CheckBoxShowTooShowMeasurementWarning->setChecked(values.showTooShortMeasurementWarning);
    CheckBoxConfirmDeviceConnection->setChecked(values.askMultiUploadDeviceQuestion);
    RadioGroupMerging->setItemIndex(values.mergingIndex);
    TimePickerMergeTimeLimit->SetTime(values.mergeTimeLimit);
    EditPrimaryServerAddress->setText(values.serviceAddress);
    EditProxyAddress->setText(values.proxyAddress);
    EditProxyPort->setText(values.proxyPort);
    EditProxyUsername->setText(values.proxyUsername);
    EditProxyPassword->setText(values.proxyPassword);
}

// The reverse of showValues(). A new option must be added to both, or apply() would receive the
// default value of that field instead of the one on screen. The folder goes back to forward
// slashes, so on Windows C:\Data on screen becomes C:/Data here.
OptionValues TFormOption::typedValues() const {
    OptionValues values;
    values.languageIndex = RadioGroupLanguage->itemIndex();
    values.filesRootFolder = QDir::fromNativeSeparators(EditProfileFilesRootFolder->text());
    values.unitsIndex = RGMeasurementUnit->itemIndex();
    values.loadAndDeleteMeasurementsAutomatically = CheckBoxAutoSendLogs->isChecked();
    values.autoSyncClock = CheckBoxAutoSyncDezurivClock->isChecked();
    values.exportRRFiles = CheckBoxExportMeasurements->isChecked();
    values.showMeasurementStartTimeWarning = CheckBoxShowInvalidStartTimeWarning->isChecked();
    values.showTooShortMeasurementWarning = CheckBoxShowTooShowMeasurementWarning->isChecked();
    values.askMultiUploadDeviceQuestion = CheckBoxConfirmDeviceConnection->isChecked();
    values.mergingIndex = RadioGroupMerging->itemIndex();
    values.mergeTimeLimit = TimePickerMergeTimeLimit->Time();
    values.serviceAddress = EditPrimaryServerAddress->text();
    values.proxyAddress = EditProxyAddress->text();
    values.proxyPort = EditProxyPort->text();
    values.proxyUsername = EditProxyUsername->text();
    values.proxyPassword = EditProxyPassword->text();
    return values;
}

// Reached through the callback given to the editor in setOptions(). The language must be set
// before any caption is looked up, and updateAllCaptions() must run before localizeLists(), whose
// fitCheckBoxes() measures the check boxes with their new captions.
void TFormOption::switchLanguage(int languageIndex) {
    TLocalizationHandler& texts = localizationHandler();
    texts.setLanguage(TLocalizationHandler::indexToLanguage(languageIndex));
    texts.updateAllCaptions();
    localizeLists();
}

// Passes the whole set to the editor and returns whether it was accepted. A refusal is shown to
// the user and leaves the controls as typed, so the entry can be corrected.
bool TFormOption::applyOptions() {
    const QString refusal = editor_->apply(typedValues());
    if (!refusal.isEmpty()) {
        // The refusal is itself a text identifier, compared here to tell a failed write, shown as
        // an error, from the other refusals, shown as warnings.
        const bool storeFailed = refusal == QLatin1String(OptionsEditor::storeFailed);
        showMessageBox(refusal, optionsTitle, storeFailed ? DialogIcon::Error : DialogIcon::Warning, true);
        return false;
    }
    // Reached after a successful apply only; a refused one leaves the value from before.
    endpointChanged = editor_->endpointChanged();
    return true;
}

void TFormOption::EnableButtonApply() {
    ButtonApply->setEnabled(true);
}

void TFormOption::ButtonApplyClick() {
    // After a refusal the button stays enabled, so the changes still count as unsaved and OK will
    // try them again.
    if (applyOptions())
        ButtonApply->setEnabled(false);
}

void TFormOption::ButtonOKClick() {
    // A disabled Apply button means nothing has changed since loading or the last successful
    // apply, so the dialog closes with mrOk without storing again. If the apply is refused, the
    // return skips setModalResult() and close(), and the dialog stays open.
    if (ButtonApply->isEnabled()) {
        if (!applyOptions())
            return;
        ButtonApply->setEnabled(false);
    }
    setModalResult(vcl::mrOk);
    close();
}

// Drops what was typed since the last apply, as the next show reloads the controls. Options
// already stored with Apply are not rolled back.
void TFormOption::ButtonCancelClick() {
    ButtonApply->setEnabled(false);
    setModalResult(vcl::mrCancel);
    close();
}

void TFormOption::HVMButtonBrowseForProfileFilesRootFolderClick() {
    // Serves as input and output: it goes in as the current folder, and what it holds after the
    // dialog is judged. The edit is touched for an accepted folder alone, so the other outcomes
    // keep the old path.
    QString folder = QDir::fromNativeSeparators(EditProfileFilesRootFolder->text());
    TCommon::browseForFolder(folder, this);
    switch (OptionsEditor::judgeChosenFolder(folder)) {
    case OptionsEditor::FolderChoice::Accepted:
        EditProfileFilesRootFolder->setText(QDir::toNativeSeparators(folder));
        // setText() raises no textChanged when the text is the same, so Apply is enabled
        // explicitly.
        EnableButtonApply();
        break;
    case OptionsEditor::FolderChoice::TooLong:
        showMessageBox(QStringLiteral("gen_too_long_path"), optionsTitle, DialogIcon::Warning, true);
        break;
    case OptionsEditor::FolderChoice::Unchanged:
        break;
    }
}

// Fills in the field without storing anything; the address takes effect with Apply or OK, and
// Cancel drops it.
void TFormOption::ButtonRestoreDefaultEndpointClick() {
    EditPrimaryServerAddress->setText(TCommon::getDefaultServiceEndpoint());
    EnableButtonApply();
}

void TFormOption::LabelConfirmDeviceConnectionClick() {
    // Emits toggled just as a click on the box itself does.
    CheckBoxConfirmDeviceConnection->toggle();
    EnableButtonApply();
}

bool TFormOption::eventFilter(QObject* watched, QEvent* event) {
    // The event type is tested before the cast, which is valid for mouse events only. Returning
    // true ends the handling of the release here, while everything else goes on to the base class.
    if (watched == LabelConfirmDeviceConnection && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        LabelConfirmDeviceConnectionClick();
        return true;
    }
    return vcl::Form::eventFilter(watched, event);
}
