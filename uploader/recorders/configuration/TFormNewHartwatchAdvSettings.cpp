/*
 * Edits a recorder's alarm, LED and accelerometer settings. The caller names the recorder with
 * setDevice, loads its values with loadSettings and then shows the window, since showing doesn't
 * read anything. Values travel as one set of choices: showChoices puts them into the controls,
 * choices() collects them again, and saving checks them before they are applied to the recorder's
 * settings. Both writing paths first look for the recorder by its serial, because its index may
 * have changed. Restoring the defaults writes at once, without waiting for Save.
 */
#include "recorders/configuration/TFormNewHartwatchAdvSettings.h"

#include "platform/vcl/Design.h"
#include "recorders/NewHartwatchDevice.h"
#include "recorders/configuration/ConfigurationTexts.h"
#include "recorders/configuration/NewHartwatchConfActions.h"
#include "recorders/configuration/NewHartwatchConfFind.h"
#include "recorders/configuration/NewHartwatchConfLayout.h"
#include "recorders/configuration/NewHartwatchConfMessages.h"
#include "shell/common/TextWithValue.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/texts/TLocalizationHandler.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <algorithm>

TFormNewHartwatchAdvSettings* FormNewHartwatchAdvSettings = nullptr;

namespace {

// Typing is limited to three digits, which still lets an empty text or 999 through; the range is
// checked on saving by firstInvalidField. The validator belongs to the edit and goes with it. The
// left position of 200 is provisional, as layoutControls moves the edit.
QLineEdit* percentEdit(QWidget* parent, const char* name, int top) {
    auto* edit = vcl::create<QLineEdit>(parent, name, {200, top, 40, 21});
    edit->setMaxLength(3);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

// The choices carry the index of the selected item, so the order of the items has a meaning and
// must agree with the code that converts settings to choices and back.
QComboBox* dropDownList(QWidget* parent, const char* name, int top, const QStringList& items) {
    auto* list = vcl::create<QComboBox>(parent, name, {200, top, 100, 21});
    list->addItems(items);
    return list;
}

} // namespace

TFormNewHartwatchAdvSettings::TFormNewHartwatchAdvSettings(QWidget* owner) : vcl::Form(owner) {
    setObjectName(QStringLiteral("FormNewHartwatchAdvSettings"));
    setClientSize(416, 373);

    GroupBoxAlarm = vcl::create<THVMGroupBox>(this, "GroupBoxAlarm", {8, 8, 400, 84},
                                              QStringLiteral("form_hartwatch_conf_text35"));
    CheckBoxBattAlarm = vcl::create<THVMCheckBox>(GroupBoxAlarm, "CheckBoxBattAlarm", {12, 24, 180, 17},
                                                  QStringLiteral("form_hartwatch_conf_text36"));
    EditBattAlarm = percentEdit(GroupBoxAlarm, "EditBattAlarm", 22);
    LabelBattAlarm = vcl::create<THVMLabel>(GroupBoxAlarm, "LabelBattAlarm", {248, 24, 140, 17},
                                            QStringLiteral("form_hartwatch_conf_text37"));
    CheckBoxMemoryAlarm = vcl::create<THVMCheckBox>(GroupBoxAlarm, "CheckBoxMemoryAlarm", {12, 54, 180, 17},
                                                    QStringLiteral("form_hartwatch_conf_text38"));
    EditMemoryAlarm = percentEdit(GroupBoxAlarm, "EditMemoryAlarm", 52);
    LabelMemAlarm = vcl::create<THVMLabel>(GroupBoxAlarm, "LabelMemAlarm", {248, 54, 140, 17},
                                           QStringLiteral("form_hartwatch_conf_text37"));

    GroupBoxLED = vcl::create<THVMGroupBox>(this, "GroupBoxLED", {8, 100, 400, 84},
                                            QStringLiteral("form_hartwatch_conf_text39"));
    LabelLEDNormal = vcl::create<THVMLabel>(GroupBoxLED, "LabelLEDNormal", {12, 24, 180, 17},
                                            QStringLiteral("form_hartwatch_conf_text41"));
    EditLEDNormal = percentEdit(GroupBoxLED, "EditLEDNormal", 22);
    LabelLEDNormalRange = vcl::create<THVMLabel>(GroupBoxLED, "LabelLEDNormalRange", {248, 24, 140, 17},
                                                 QStringLiteral("form_hartwatch_conf_text43"));
    LabelLEDNight = vcl::create<THVMLabel>(GroupBoxLED, "LabelLEDNight", {12, 54, 180, 17},
                                           QStringLiteral("form_hartwatch_conf_text42"));
    EditLEDNight = percentEdit(GroupBoxLED, "EditLEDNight", 52);
    LabelLEDNightRange = vcl::create<THVMLabel>(GroupBoxLED, "LabelLEDNightRange", {248, 54, 140, 17},
                                                QStringLiteral("form_hartwatch_conf_text43"));

    GroupBoxAccelerometer = vcl::create<THVMGroupBox>(this, "GroupBoxAccelerometer", {8, 192, 400, 140},
                                                      QStringLiteral("form_hartwatch_conf_text44"));
    CheckBoxAccEnabled =
        vcl::create<THVMCheckBox>(GroupBoxAccelerometer, "CheckBoxAccEnabled", {12, 24, 180, 17},
                                  QStringLiteral("form_hartwatch_conf_text45"));
    LabelSampleRate = vcl::create<THVMLabel>(GroupBoxAccelerometer, "LabelSampleRate", {12, 54, 180, 17},
                                             QStringLiteral("form_hartwatch_conf_text46"));
    ComboBoxSampleFreq =
        dropDownList(GroupBoxAccelerometer, "ComboBoxSampleFreq", 52, hw2conf::sampleRateItems());
    LabelGScale = vcl::create<THVMLabel>(GroupBoxAccelerometer, "LabelGScale", {12, 82, 180, 17},
                                         QStringLiteral("form_hartwatch_conf_text47"));
    ComboBoxGScale = dropDownList(GroupBoxAccelerometer, "ComboBoxGScale", 80, hw2conf::gScaleItems());
    // A list selects its first item when it is filled; this one starts on the second until
    // showChoices sets the recorder's value.
    ComboBoxGScale->setCurrentIndex(1);
    LabelSampleSize = vcl::create<THVMLabel>(GroupBoxAccelerometer, "LabelSampleSize", {12, 110, 180, 17},
                                             QStringLiteral("form_hartwatch_conf_text48"));
    ComboBoxSampleSize =
        dropDownList(GroupBoxAccelerometer, "ComboBoxSampleSize", 108, hw2conf::sampleSizeItems());

    ButtonDefaults = vcl::create<THVMButton>(this, "ButtonDefaults", {8, 340, 160, 25},
                                             QStringLiteral("form_hartwatch_conf_text50"));
    ButtonOK =
        vcl::create<THVMButton>(this, "ButtonOK", {252, 340, 75, 25}, QStringLiteral("gen_button_save"));
    ButtonOK->setDefault(true);
    ButtonCancel = vcl::create<THVMButton>(this, "ButtonCancel", {333, 340, 75, 25},
                                           QStringLiteral("gen_button_cancel"));
    setCancelButton(ButtonCancel);

    ButtonOK->OnClick = [this](QObject*) { ButtonOKClick(); };
    ButtonCancel->OnClick = [this](QObject*) { close(); };
    ButtonDefaults->OnClick = [this](QObject*) { ButtonDefaultsClick(); };
    // clicked comes from the user's action and not from setChecked, so showChoices has to call
    // these three handlers itself.
    connect(CheckBoxBattAlarm, &QCheckBox::clicked, this, [this] { CheckBoxBattAlarmClick(); });
    connect(CheckBoxMemoryAlarm, &QCheckBox::clicked, this, [this] { CheckBoxMemoryAlarmClick(); });
    connect(CheckBoxAccEnabled, &QCheckBox::clicked, this, [this] { CheckBoxAccEnabledClick(); });
}

// The device is borrowed, not owned, and has to outlive its use here. The index tells where the
// recorder was last found, the serial which recorder it is.
void TFormNewHartwatchAdvSettings::setDevice(NewHartwatchDevice* device, int deviceIndex,
                                             const QString& serial) {
    device_ = device;
    deviceIndex_ = deviceIndex;
    serial_ = serial;
}

// Uses the device without a null test, so setDevice must have come first. A recorder found
// elsewhere updates the index that the following driver call uses; false comes back when it wasn't
// found.
bool TFormNewHartwatchAdvSettings::findShownRecorder() {
    const std::optional<int> index =
        hw2conf::findShownRecorder(*device_, serial_, deviceIndex_, recorderconf::windowTitleId);
    if (index)
        deviceIndex_ = *index;
    return index.has_value();
}

// A window without a device is reported like a failed read. On failure the controls keep what they
// showed, and the caller learns from the result that there is nothing new to show.
bool TFormNewHartwatchAdvSettings::loadSettings() {
    NewHartwatchSettings settings;
    if (!device_ || !device_->getSettings(deviceIndex_, settings)) {
        hw2conf::showConnectionError(recorderconf::windowTitleId);
        return false;
    }
    showChoices(hw2conf::advancedChoicesOf(settings));
    return true;
}

// The mark is cleared at each showing, so after closing it tells whether the defaults were written
// during this one. The layout may widen the window, so centring comes after it.
void TFormNewHartwatchAdvSettings::FormShow() {
    setWindowTitle(localizedText(recorderconf::windowTitleId));
    restored = false;
    layoutControls();
    centerOnScreen();
}

// Works from the inside out: fields are placed beside their texts, then the groups grow around
// them, then the window around the groups, and last the buttons move to the new right edge. Taking
// a step earlier would measure sizes that still change.
void TFormNewHartwatchAdvSettings::layoutControls() {
    // Moves the field sideways only, keeping its height in the group. The text behind it is placed
    // from the field's new position, so the field goes first; the lists have no such text and pass
    // null.
    const auto placeRow = [](QWidget* edit, QWidget* after, int column) {
        edit->move(column, edit->y());
        if (after) {
            hw2conf::widenToText(after);
            hw2conf::placeRightOf(after, edit);
        }
    };
    const int alarmColumn = hw2conf::columnAfter({CheckBoxBattAlarm, CheckBoxMemoryAlarm});
    placeRow(EditBattAlarm, LabelBattAlarm, alarmColumn);
    placeRow(EditMemoryAlarm, LabelMemAlarm, alarmColumn);
    const int ledColumn = hw2conf::columnAfter({LabelLEDNormal, LabelLEDNight});
    placeRow(EditLEDNormal, LabelLEDNormalRange, ledColumn);
    placeRow(EditLEDNight, LabelLEDNightRange, ledColumn);
    hw2conf::widenToText(CheckBoxAccEnabled);
    const int accColumn = hw2conf::columnAfter({LabelSampleRate, LabelGScale, LabelSampleSize});
    for (QWidget* list : {ComboBoxSampleFreq, ComboBoxGScale, ComboBoxSampleSize})
        placeRow(list, nullptr, accColumn);
    // The widest group has to be known before one is resized, hence two loops. Widths of 400, 430
    // and 410 end as 430 for all three.
    int width = 0;
    for (QWidget* group : {GroupBoxAlarm, GroupBoxLED, GroupBoxAccelerometer}) {
        hw2conf::growToChildren(group);
        width = std::max(width, group->width());
    }
    for (QWidget* group : {GroupBoxAlarm, GroupBoxLED, GroupBoxAccelerometer})
        group->resize(width, group->height());
    hw2conf::widenToText(ButtonDefaults);
    hw2conf::growToChildren(this);
    // Cancel is placed first because the Save button is measured from it. At the designed size
    // this gives 416 - 8 - 75 = 333 and then 333 - 6 - 75 = 252, the positions set in the
    // constructor.
    ButtonCancel->move(clientWidth() - 8 - ButtonCancel->width(), ButtonCancel->y());
    ButtonOK->move(ButtonCancel->x() - 6 - ButtonOK->width(), ButtonOK->y());
}

// The counterpart of choices(): a setting added to one needs its line in the other, or it is lost
// between loading and saving.
void TFormNewHartwatchAdvSettings::showChoices(const NewHartwatchAdvancedChoices& c) {
    CheckBoxBattAlarm->setChecked(c.battAlarm);
    EditBattAlarm->setText(c.battAlarmLevel);
    CheckBoxMemoryAlarm->setChecked(c.memAlarm);
    EditMemoryAlarm->setText(c.memAlarmLevel);
    EditLEDNormal->setText(c.ledBrightnessNormal);
    EditLEDNight->setText(c.ledBrightnessNight);
    CheckBoxAccEnabled->setChecked(c.accelerometerEnabled);
    ComboBoxSampleFreq->setCurrentIndex(c.sampleRateIndex);
    ComboBoxGScale->setCurrentIndex(c.gScaleIndex);
    ComboBoxSampleSize->setCurrentIndex(c.sampleSizeIndex);
    // setChecked doesn't emit clicked, so without these calls the fields would stay enabled or
    // disabled as the former values left them.
    CheckBoxBattAlarmClick();
    CheckBoxMemoryAlarmClick();
    CheckBoxAccEnabledClick();
}

// Disabled fields are read too, so a level stays among the choices while its alarm is switched
// off. The levels stay text here, because they haven't been checked yet.
NewHartwatchAdvancedChoices TFormNewHartwatchAdvSettings::choices() const {
    NewHartwatchAdvancedChoices c;
    c.battAlarm = CheckBoxBattAlarm->isChecked();
    c.battAlarmLevel = EditBattAlarm->text();
    c.memAlarm = CheckBoxMemoryAlarm->isChecked();
    c.memAlarmLevel = EditMemoryAlarm->text();
    c.ledBrightnessNormal = EditLEDNormal->text();
    c.ledBrightnessNight = EditLEDNight->text();
    c.accelerometerEnabled = CheckBoxAccEnabled->isChecked();
    c.sampleRateIndex = ComboBoxSampleFreq->currentIndex();
    c.gScaleIndex = ComboBoxGScale->currentIndex();
    c.sampleSizeIndex = ComboBoxSampleSize->currentIndex();
    return c;
}

// Switching the alarm off disables the level but keeps its text, so switching it on again brings
// the same number back.
void TFormNewHartwatchAdvSettings::CheckBoxBattAlarmClick() {
    EditBattAlarm->setEnabled(CheckBoxBattAlarm->isChecked());
    LabelBattAlarm->setEnabled(CheckBoxBattAlarm->isChecked());
}

void TFormNewHartwatchAdvSettings::CheckBoxMemoryAlarmClick() {
    EditMemoryAlarm->setEnabled(CheckBoxMemoryAlarm->isChecked());
    LabelMemAlarm->setEnabled(CheckBoxMemoryAlarm->isChecked());
}

void TFormNewHartwatchAdvSettings::CheckBoxAccEnabledClick() {
    const bool on = CheckBoxAccEnabled->isChecked();
    // The list type is spelled out because labels and combo boxes have different pointer types,
    // from which the loop couldn't deduce a common one.
    for (QWidget* control :
         std::initializer_list<QWidget*>{LabelSampleRate, ComboBoxSampleFreq, LabelGScale, ComboBoxGScale,
                                         LabelSampleSize, ComboBoxSampleSize})
        control->setEnabled(on);
}

QLineEdit* TFormNewHartwatchAdvSettings::edit(NewHartwatchAdvancedField field) const {
    switch (field) {
    case NewHartwatchAdvancedField::BatteryAlarm:
        return EditBattAlarm;
    case NewHartwatchAdvancedField::MemoryAlarm:
        return EditMemoryAlarm;
    case NewHartwatchAdvancedField::LedNormal:
        return EditLEDNormal;
    // Leaves the switch for the return below it, so the function returns an edit on each path,
    // even for a value outside the four cases.
    case NewHartwatchAdvancedField::LedNight:
        break;
    }
    return EditLEDNight;
}

// The field's label serves twice, as the title of the box and as the value put into the message.
// The focus is set after the modal box has closed, so that the user can correct the number right
// away.
void TFormNewHartwatchAdvSettings::refuse(NewHartwatchAdvancedField field) {
    const QString labelId = hw2conf::fieldLabelTextId(field);
    TFormHVMDialog box;
    box.setTitleId(labelId);
    box.setMessage(
        textWithValue(localizedText(QStringLiteral("form_hartwatch_conf_text49")), localizedText(labelId)));
    box.setIcon(DialogIcon::Information);
    box.setButtons(DialogButtons::Ok);
    box.showModal();
    edit(field)->setFocus();
}

void TFormNewHartwatchAdvSettings::ButtonOKClick() {
    const NewHartwatchAdvancedChoices chosen = choices();
    // Checked before the recorder is touched, so bad input never reaches the driver. One field is
    // reported at a time: with two wrong levels the user is stopped twice.
    if (const auto invalid = hw2conf::firstInvalidField(chosen)) {
        refuse(*invalid);
        return;
    }
    if (!findShownRecorder())
        return;
    // The choices are applied to the settings object handed to the function, so fields that
    // applyAdvancedChoices doesn't set keep the values they arrive with.
    const bool written =
        hw2conf::modifySettings(*device_, deviceIndex_, [&chosen](NewHartwatchSettings& settings) {
            hw2conf::applyAdvancedChoices(chosen, settings);
        });
    // The window stays open after a failed write, with the input kept for another try.
    if (!written) {
        hw2conf::showConnectionError(recorderconf::windowTitleId);
        return;
    }
    close();
}

// Asks first, since the defaults go straight to the recorder and Cancel doesn't take them back
// afterwards.
void TFormNewHartwatchAdvSettings::ButtonDefaultsClick() {
    if (!hw2conf::confirm(QStringLiteral("form_hartwatch_conf_text51"),
                          QStringLiteral("form_hartwatch_conf_text50")))
        return;
    if (!findShownRecorder())
        return;
    if (!device_->setDefaultSettings(deviceIndex_)) {
        hw2conf::showConnectionError(recorderconf::windowTitleId);
        return;
    }
    // Set as soon as the write has succeeded and before the values are read back, so it holds even
    // if that read fails. In that case loadSettings shows the error and the fields keep their
    // former values.
    restored = true;
    loadSettings();
}
