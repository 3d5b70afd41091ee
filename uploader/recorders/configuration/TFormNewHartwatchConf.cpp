/*
 * Runs the configuration window of one recorder from connection to close. connectDevice picks a
 * position, reads the recorder into the controls and keeps its position and serial in deviceIndex_
 * and serial_; this has to succeed before the window is shown, since showing it may already set
 * the recorder's clock. Setting the clock, clearing and saving look the recorder up again by
 * serial, because positions can shift while the window is open. Closing stops the clock timer and
 * releases the driver object, so the next use begins with connectDevice again.
 */
#include "recorders/configuration/TFormNewHartwatchConf.h"

#include "platform/vcl/Design.h"
#include "platform/vcl/Timer.h"
#include "recorders/NewHartwatchThreads.h"
#include "recorders/RecorderText.h"
#include "recorders/configuration/ConfigurationTexts.h"
#include "recorders/configuration/NewHartwatchConfErase.h"
#include "recorders/configuration/NewHartwatchConfFind.h"
#include "recorders/configuration/NewHartwatchConfItems.h"
#include "recorders/configuration/NewHartwatchConfLayout.h"
#include "recorders/configuration/NewHartwatchConfMessages.h"
#include "recorders/configuration/TFormNewHartwatchAdvSettings.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/options/DBApi.h"
#include "shell/texts/TLocalizationHandler.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

TFormNewHartwatchConf* FormNewHartwatchConf = nullptr;

namespace {

// Rows of the info group start 22 pixels down and lie 19 apart: row 5, the last one used, is at 22
// + 5 * 19 = 117, and the buttons sit at 136, where row 6 would be. Adding a row therefore means
// moving the buttons and the check box below them.
constexpr int rowTop = 22;
constexpr int rowHeight = 19;

THVMLabel* caption(QWidget* parent, const char* name, int row, const char* textId) {
    return vcl::create<THVMLabel>(parent, name, {12, rowTop + row * rowHeight, 150, 17},
                                  QString::fromLatin1(textId));
}

// The column starts at 170, 8 pixels past the end of a caption (12 + 150); layoutControls moves it
// once the captions have the width of their texts.
THVMLabel* value(QWidget* parent, const char* name, int row) {
    return vcl::create<THVMLabel>(parent, name, {170, rowTop + row * rowHeight, 190, 17});
}

QComboBox* dropDownList(QWidget* parent, const char* name, const QRect& geometry, const QStringList& items) {
    auto* list = vcl::create<QComboBox>(parent, name, geometry);
    list->addItems(items);
    return list;
}

// Turns the text of the selected entry back into its value. QComboBox reports index -1 when
// nothing is selected; the empty result keeps that case apart from a real value of 0.
std::optional<int> selected(const QComboBox* list, int (*valueOf)(const QString&)) {
    if (list->currentIndex() < 0)
        return std::nullopt;
    return valueOf(list->currentText());
}

} // namespace

// Builds the controls at their design positions, those inside a group relative to that group, and
// attaches the handlers. No recorder is contacted here, and layoutControls adjusts the positions
// at each show.
TFormNewHartwatchConf::TFormNewHartwatchConf(QWidget* owner) : vcl::Form(owner) {
    setObjectName(QStringLiteral("FormNewHartwatchConf"));
    setClientSize(392, 419);
    environment_ = programEnvironment();

    GroupBoxInfo = vcl::create<THVMGroupBox>(this, "GroupBoxInfo", {8, 8, 376, 196},
                                             QStringLiteral("form_hartwatch_conf_text2"));
    LabelTextSerial = caption(GroupBoxInfo, "LabelTextSerial", 0, "form_hartwatch_conf_text3");
    LabelSerial = value(GroupBoxInfo, "LabelSerial", 0);
    LabelTextMeasurements = caption(GroupBoxInfo, "LabelTextMeasurements", 1, "form_hartwatch_conf_text29");
    LabelMeasurements = value(GroupBoxInfo, "LabelMeasurements", 1);
    LabelTextFirmware = caption(GroupBoxInfo, "LabelTextFirmware", 2, "form_hartwatch_conf_text52");
    LabelFirmware = value(GroupBoxInfo, "LabelFirmware", 2);
    LabelTextMemory = caption(GroupBoxInfo, "LabelTextMemory", 3, "form_hartwatch_conf_text4");
    LabelMemory = value(GroupBoxInfo, "LabelMemory", 3);
    LabelTextBatteryState = caption(GroupBoxInfo, "LabelTextBatteryState", 4, "form_hartwatch_conf_text5");
    LabelBatteryState = value(GroupBoxInfo, "LabelBatteryState", 4);
    LabelTextTime = caption(GroupBoxInfo, "LabelTextTime", 5, "form_hartwatch_conf_text6");
    LabelTime = value(GroupBoxInfo, "LabelTime", 5);
    ButtonSyncTime = vcl::create<THVMButton>(GroupBoxInfo, "ButtonSyncTime", {12, 136, 140, 25},
                                             QStringLiteral("form_hartwatch_conf_text19"));
    ButtonClearMemory = vcl::create<THVMButton>(GroupBoxInfo, "ButtonClearMemory", {160, 136, 140, 25},
                                                QStringLiteral("form_hartwatch_conf_text26"));
    CheckBoxAutoSyncHartwatch =
        vcl::create<THVMCheckBox>(GroupBoxInfo, "CheckBoxAutoSyncHartwatch", {12, 170, 356, 17},
                                  QStringLiteral("form_hartwatch_conf_text7"));

    GroupBoxSettings = vcl::create<THVMGroupBox>(this, "GroupBoxSettings", {8, 210, 376, 170},
                                                 QStringLiteral("form_hartwatch_conf_text8"));
    CheckBoxNightMode = vcl::create<THVMCheckBox>(GroupBoxSettings, "CheckBoxNightMode", {12, 22, 200, 17},
                                                  QStringLiteral("form_hartwatch_conf_text30"));
    LabelStart = vcl::create<THVMLabel>(GroupBoxSettings, "LabelStart", {60, 50, 60, 17},
                                        QStringLiteral("form_hartwatch_conf_text31"));
    ComboBoxNmStart =
        dropDownList(GroupBoxSettings, "ComboBoxNmStart", {128, 46, 64, 22}, hw2conf::nightHourItems());
    LabelEnd = vcl::create<THVMLabel>(GroupBoxSettings, "LabelEnd", {200, 50, 60, 17},
                                      QStringLiteral("form_hartwatch_conf_text32"));
    ComboBoxNmEnd =
        dropDownList(GroupBoxSettings, "ComboBoxNmEnd", {268, 46, 64, 22}, hw2conf::nightHourItems());
    // A starting selection only; showReading replaces it with the recorder's own hours.
    ComboBoxNmStart->setCurrentIndex(hw2conf::designedNightHourIndex);
    ComboBoxNmEnd->setCurrentIndex(hw2conf::designedNightHourIndex);
    ButtonHelp = vcl::create<QToolButton>(GroupBoxSettings, "ButtonHelp", {340, 46, 24, 22});
    ButtonHelp->setText(QStringLiteral("?"));
    HVMLabelTimeZone = vcl::create<THVMLabel>(GroupBoxSettings, "HVMLabelTimeZone", {12, 84, 150, 17},
                                              QStringLiteral("gen_timezone"));
    ComboBoxTimeZone =
        dropDownList(GroupBoxSettings, "ComboBoxTimeZone", {170, 80, 110, 22}, hw2conf::timeZoneItems());
    LabelTextUserName = vcl::create<THVMLabel>(GroupBoxSettings, "LabelTextUserName", {12, 114, 150, 17},
                                               QStringLiteral("form_mem_belt_conf_text14"));
    EditUserName = vcl::create<QLineEdit>(GroupBoxSettings, "EditUserName", {170, 110, 194, 22});
    // Bounds the length of the name, while ButtonOKClick checks which characters it contains.
    EditUserName->setMaxLength(NewHartwatchSettings::deviceNameChars);
    ButtonAdvSettings = vcl::create<THVMButton>(GroupBoxSettings, "ButtonAdvSettings", {12, 136, 160, 25},
                                                QStringLiteral("form_hartwatch_conf_text33"));

    ButtonOK =
        vcl::create<THVMButton>(this, "ButtonOK", {228, 386, 75, 25}, QStringLiteral("gen_button_save"));
    ButtonOK->setDefault(true);
    ButtonCancel = vcl::create<THVMButton>(this, "ButtonCancel", {309, 386, 75, 25},
                                           QStringLiteral("gen_button_cancel"));
    setCancelButton(ButtonCancel);
    TimerClock = new vcl::Timer(this, 1000);

    TimerClock->OnTimer = [this](QObject*) { TimerClockTimer(); };
    ButtonSyncTime->OnClick = [this](QObject*) { ButtonSyncTimeClick(); };
    ButtonClearMemory->OnClick = [this](QObject*) { ButtonClearMemoryClick(); };
    ButtonAdvSettings->OnClick = [this](QObject*) { ButtonAdvSettingsClick(); };
    ButtonOK->OnClick = [this](QObject*) { ButtonOKClick(); };
    // Cancel drops the edits in the controls, but a clock already set or a memory already cleared
    // stays that way, as those buttons act on the recorder at once.
    ButtonCancel->OnClick = [this](QObject*) { close(); };
    connect(ButtonHelp, &QToolButton::clicked, this, [this] { ButtonHelpClick(); });
    // The clicked signal is not emitted by setChecked, so code that sets the box itself has to
    // call the handler, as showReading does.
    connect(CheckBoxNightMode, &QCheckBox::clicked, this, [this] { CheckBoxNightModeClick(); });
}

TFormNewHartwatchConf::~TFormNewHartwatchConf() = default;

// The values follow the member order of Environment. The null at the end makes
// ButtonAdvSettingsClick take FormNewHartwatchAdvSettings at the time of the click, so that window
// may be created after this one.
TFormNewHartwatchConf::Environment TFormNewHartwatchConf::programEnvironment() const {
    return {&hw2Driver(), [] { return common().now(); },
            [] { return dbApi().getBool(recorderconf::autoSyncClockOption, true); },
            [](bool on) { dbApi().setBool(recorderconf::autoSyncClockOption, on); }, nullptr};
}

// Creates the driver object on first use and again after FormClose has released it. The
// environment's api must not be null, and setEnvironment belongs before the first call: an
// existing reader stays bound to the api it was built with.
TNewHartwatchReader& TFormNewHartwatchConf::reader() {
    if (!reader_)
        reader_ = std::make_unique<TNewHartwatchReader>(*environment_.api);
    return *reader_;
}

bool TFormNewHartwatchConf::connectDevice(int index) {
    return connectDevice(index, QString());
}

bool TFormNewHartwatchConf::connectDevice(int index, const QString& expectedSerial) {
    const auto position = hw2conf::connectIndex(reader(), index);
    if (!position)
        return false;
    // The position found replaces the one asked for, which may be -1; later driver calls address
    // the recorder through deviceIndex_.
    deviceIndex_ = *position;
    return readDevice(expectedSerial);
}

bool TFormNewHartwatchConf::readDevice() {
    return readDevice(QString());
}

bool TFormNewHartwatchConf::readDevice(const QString& expectedSerial) {
    const auto reading = hw2conf::readRecorder(reader(), deviceIndex_);
    // A failed read and a wrong serial end alike, before a control changes: if HV2A00012345 is
    // expected and HV2A00012346 answers at that position, the user gets the connection error and
    // the previous reading stays on display.
    if (!reading || (!expectedSerial.isEmpty() && reading->info.serial != expectedSerial)) {
        hw2conf::showConnectionError(recorderconf::windowTitleId);
        return false;
    }
    showReading(*reading);
    return true;
}

void TFormNewHartwatchConf::showReading(const NewHartwatchConfReading& r) {
    // From here on this serial identifies the recorder: findShownRecorder searches for it before
    // each write, so it must change together with the displayed data.
    serial_ = r.info.serial;
    LabelMeasurements->setText(hw2conf::usageText(r.info.lifetimeMeasurements, r.info.usageSeconds));
    LabelSerial->setText(r.info.serial);
    LabelMemory->setText(hw2conf::memoryInUseText(r.info.freeMemoryPercentage, r.measurementCount));
    LabelFirmware->setText(hw2conf::firmwareText(r.info.firmwareMajor, r.info.firmwareMinor));
    LabelBatteryState->setText(QString::number(r.info.batteryLevel));
    showClock(r.info.deviceClock);
    CheckBoxNightMode->setChecked(r.settings.nightMode);
    ComboBoxNmStart->setCurrentIndex(hw2conf::nightHourIndex(r.settings.nightModeStart));
    ComboBoxNmEnd->setCurrentIndex(hw2conf::nightHourIndex(r.settings.nightModeEnd));
    // Brings the hour lists in line with the box just set, which emitted no click.
    CheckBoxNightModeClick();
    ComboBoxTimeZone->setCurrentIndex(hw2conf::timeZoneIndex(r.settings.timeZone));
    EditUserName->setText(r.settings.deviceName);
}

// Remembers the value as well as displaying it, because TimerClockTimer counts on from shownClock_
// and not from the label.
void TFormNewHartwatchConf::showClock(TDateTime clock) {
    shownClock_ = clock;
    LabelTime->setText(clock.toDisplayText());
}

void TFormNewHartwatchConf::FormShow() {
    setWindowTitle(localizedText(recorderconf::windowTitleId));
    const bool autoSync = environment_.loadAutoSync();
    // Uses the button's own handler, so the automatic setting also looks for the recorder by
    // serial and reports a failure in the same way. This relies on serial_ and deviceIndex_ from
    // an earlier connectDevice.
    if (autoSync)
        ButtonSyncTimeClick();
    CheckBoxAutoSyncHartwatch->setChecked(autoSync);
    TimerClock->setEnabled(true);
    // Comes after the reading and the clock have filled the labels, since widths are taken from
    // their texts; centring follows because the layout can change the window's size.
    layoutControls();
    centerOnScreen();
}

void TFormNewHartwatchConf::layoutControls() {
    const int infoColumn = hw2conf::columnAfter({LabelTextSerial, LabelTextMeasurements, LabelTextFirmware,
                                                 LabelTextMemory, LabelTextBatteryState, LabelTextTime});
    for (QWidget* label :
         {LabelSerial, LabelMeasurements, LabelFirmware, LabelMemory, LabelBatteryState, LabelTime}) {
        label->move(infoColumn, label->y());
        hw2conf::widenToText(label);
    }
    hw2conf::widenToText(ButtonSyncTime);
    hw2conf::widenToText(ButtonClearMemory);
    hw2conf::placeRightOf(ButtonClearMemory, ButtonSyncTime);
    hw2conf::widenToText(CheckBoxAutoSyncHartwatch);

    // The night row runs leftwards from the help button, so translated labels keep their width.
    hw2conf::widenToText(CheckBoxNightMode);
    hw2conf::widenToText(LabelStart);
    hw2conf::widenToText(LabelEnd);
    // With the design widths this gives back the design positions: 340 - 64 - 8 = 268 for the end
    // list, 268 - 60 - 8 = 200 for its label, then 128 and 60 for the start pair.
    ComboBoxNmEnd->move(ButtonHelp->x() - ComboBoxNmEnd->width() - 8, ComboBoxNmEnd->y());
    LabelEnd->move(ComboBoxNmEnd->x() - LabelEnd->width() - 8, LabelEnd->y());
    ComboBoxNmStart->move(LabelEnd->x() - ComboBoxNmStart->width() - 8, ComboBoxNmStart->y());
    LabelStart->move(ComboBoxNmStart->x() - LabelStart->width() - 8, LabelStart->y());
    // Wide labels can push the row past the left margin of 12. With both labels 100 wide,
    // LabelStart lands at -20, so the shortfall is 32 and the whole row moves right, the help
    // button from 340 to 372. Its right edge is then 396, beyond the group's 376, which is why the
    // groups grow afterwards.
    if (const int shortfall = 12 - LabelStart->x(); shortfall > 0) {
        for (QWidget* control : std::initializer_list<QWidget*>{LabelStart, ComboBoxNmStart, LabelEnd,
                                                                ComboBoxNmEnd, ButtonHelp})
            control->move(control->x() + shortfall, control->y());
    }
    const int settingsColumn = hw2conf::columnAfter({HVMLabelTimeZone, LabelTextUserName});
    ComboBoxTimeZone->move(settingsColumn, ComboBoxTimeZone->y());
    EditUserName->move(settingsColumn, EditUserName->y());
    hw2conf::widenToText(ButtonAdvSettings);

    // Works from the inside out: the groups take the size of their contents, then share the larger
    // width, and only then can the window be fitted around them.
    hw2conf::growToChildren(GroupBoxInfo);
    hw2conf::growToChildren(GroupBoxSettings);
    const int groupWidth = std::max(GroupBoxInfo->width(), GroupBoxSettings->width());
    GroupBoxInfo->resize(groupWidth, GroupBoxInfo->height());
    GroupBoxSettings->resize(groupWidth, GroupBoxSettings->height());
    hw2conf::growToChildren(this);
    // Placed last, as the right edge is known only now. At the design width: 392 - 8 - 75 = 309
    // for Cancel and 309 - 6 - 75 = 228 for Save.
    ButtonCancel->move(clientWidth() - 8 - ButtonCancel->width(), ButtonCancel->y());
    ButtonOK->move(ButtonCancel->x() - 6 - ButtonOK->width(), ButtonOK->y());
}

void TFormNewHartwatchConf::FormClose() {
    TimerClock->setEnabled(false);
    reader_.reset();
}

// Advances the displayed clock without asking the recorder. The step of 1000 ms has to match the
// interval given to TimerClock, or the display would run fast or slow. With no clock read yet
// there is nothing to advance, and the timer switches itself off.
void TFormNewHartwatchConf::TimerClockTimer() {
    if (!shownClock_) {
        TimerClock->setEnabled(false);
        return;
    }
    showClock(*shownClock_ + TCommon::msToDateTime(1000));
}

std::optional<int> TFormNewHartwatchConf::findShownRecorder() {
    const std::optional<int> index =
        hw2conf::findShownRecorder(reader(), serial_, deviceIndex_, recorderconf::windowTitleId);
    // Keeps the new position if the recorder has moved, for instance from 1 to 0 after another one
    // was unplugged. When it is not found, deviceIndex_ stays as it was and callers must not
    // write.
    if (index)
        deviceIndex_ = *index;
    return index;
}

void TFormNewHartwatchConf::ButtonSyncTimeClick() {
    // Paused so that no tick advances the old time while the lookup or an error box is open; it
    // resumes whether or not the recorder was found.
    TimerClock->setEnabled(false);
    if (findShownRecorder()) {
        // One value is both displayed and sent, so label and recorder start from the same whole
        // second.
        const TDateTime now = hw2conf::wholeSeconds(environment_.now());
        showClock(now);
        if (!reader().setDeviceTime(deviceIndex_, now))
            hw2conf::showConnectionError(recorderconf::windowTitleId);
    }
    TimerClock->setEnabled(true);
}

// The erase runs on a worker after a read of the settings shows the recorder answers; the
// program's end request ends the wait as a failed erase, whose box shows nothing during the end.
void TFormNewHartwatchConf::ButtonClearMemoryClick() {
    if (!hw2conf::confirm(QStringLiteral("form_hartwatch_conf_text22"), recorderconf::windowTitleId))
        return;
    // Looked up after the question, not before, because the recorder can be unplugged or change
    // position while the box waits for an answer.
    if (!findShownRecorder())
        return;
    if (hw2conf::clearOnWorker(*environment_.api, deviceIndex_, serial_, true) ==
        hw2conf::ClearOutcome::Cleared)
        LabelMemory->setText(QStringLiteral("0"));
    else
        hw2conf::showConnectionError(recorderconf::windowTitleId);
}

void TFormNewHartwatchConf::ButtonAdvSettingsClick() {
    TFormNewHartwatchAdvSettings* advanced =
        environment_.advancedSettings ? environment_.advancedSettings : FormNewHartwatchAdvSettings;
    if (!advanced)
        return;
    // Lends out this window's driver object, which stays valid during the modal show because only
    // FormClose releases it. It is passed anew on each click, as a later connection has another
    // reader.
    advanced->setDevice(&reader(), deviceIndex_, serial_);
    if (!advanced->loadSettings())
        return;
    // Once the program is ending the recorder is not read again.
    if (advanced->showModal() != vcl::mrEnded && advanced->restored)
        readDevice();
}

void TFormNewHartwatchConf::ButtonHelpClick() {
    showMessageBox(QStringLiteral("form_hartwatch_conf_text34"), recorderconf::windowTitleId,
                   DialogIcon::Information, true);
}

void TFormNewHartwatchConf::CheckBoxNightModeClick() {
    ComboBoxNmStart->setEnabled(CheckBoxNightMode->isChecked());
    ComboBoxNmEnd->setEnabled(CheckBoxNightMode->isChecked());
}

// Collects the controls without judging them: a list with no selection gives an empty value, and
// ButtonOKClick decides what to refuse.
NewHartwatchConfChoices TFormNewHartwatchConf::choices() const {
    NewHartwatchConfChoices c;
    c.nightMode = CheckBoxNightMode->isChecked();
    c.nightModeStart = selected(ComboBoxNmStart, &hw2conf::nightItemHour);
    c.nightModeEnd = selected(ComboBoxNmEnd, &hw2conf::nightItemHour);
    c.timeZone = selected(ComboBoxTimeZone, &hw2conf::timeZoneItemValue);
    c.deviceName = EditUserName->text();
    return c;
}

void TFormNewHartwatchConf::ButtonOKClick() {
    const NewHartwatchConfChoices chosen = choices();
    // Input is checked before the recorder is contacted, so a refused entry writes nothing and
    // leaves the window open with the focus on the control concerned.
    if (!chosen.timeZone) {
        showMessageBox(QStringLiteral("form_hartwatch_conf_error_msg7"), recorderconf::windowTitleId,
                       DialogIcon::Information, true);
        ComboBoxTimeZone->setFocus();
        return;
    }
    if (!isRecorderText(chosen.deviceName)) {
        showMessageBox(QStringLiteral("form_hartwatch_conf_error_user_name_latin1"),
                       recorderconf::windowTitleId, DialogIcon::Information, true);
        EditUserName->setFocus();
        return;
    }
    TimerClock->setEnabled(false);
    if (!findShownRecorder())
        return;
    if (hw2conf::saveChoices(reader(), deviceIndex_, chosen) != NewHartwatchConfSave::Saved) {
        hw2conf::showConnectionError(recorderconf::windowTitleId);
        return;
    }
    // Stored only after the recorder has accepted the settings; a failed save leaves the program's
    // option unchanged too.
    environment_.storeAutoSync(CheckBoxAutoSyncHartwatch->isChecked());
    close();
}
