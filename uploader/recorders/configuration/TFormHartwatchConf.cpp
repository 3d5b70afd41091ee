/*
 * Builds the settings dialog and serves as the view of a HartwatchConfFlow, which holds the
 * dialog's logic. Buttons and the clock timer only forward to flow_; the flow answers through the
 * View overrides, which fill the controls, collect the entries, set the focus or close the window.
 * Whatever the flow needs from the program, such as a reader, the time, the stored option, message
 * boxes and the wait window, reaches it through the Environment assembled here. Showing the form
 * first lays it out for the current texts and then starts the flow; closing it tells the flow.
 */
#include "recorders/configuration/TFormHartwatchConf.h"

#include "platform/vcl/Design.h"
#include "platform/vcl/Timer.h"
#include "recorders/configuration/ConfigurationTexts.h"
#include "recorders/configuration/TFormHartwatchWriter.h"
#include "shell/common/TCommon.h"
#include "shell/common/TextWithValue.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/options/DBApi.h"
#include "shell/texts/TLocalizationHandler.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimeEdit>
#include <algorithm>

TFormHartwatchConf* FormHartwatchConf = nullptr;

namespace {

// Designed places: captions start at the left margin, values and entries at the column.
constexpr int margin = 12;
constexpr int designedColumn = 240;
constexpr int entryWidth = 230;
constexpr int designedWidth = 500;

// Composes the text in a fixed order of precedence: a literal is shown untouched, a value is put
// into the localized text, a detail is appended after a space, and a plain message goes to the box
// as an identifier. A message with both value and detail shows only the value.
int showConfMessage(QWidget* owner, const HartwatchConfFlow::Message& message) {
    TFormHVMDialog box(owner);
    box.setTitleId(recorderconf::windowTitleId);
    if (message.literal)
        box.setMessage(message.textId);
    else if (!message.value.isEmpty())
        box.setMessage(textWithValue(localizedText(message.textId), message.value));
    else if (message.detail.isEmpty())
        box.setMessageId(message.textId);
    else
        box.setMessage(localizedText(message.textId) + u' ' + message.detail);
    box.setButtons(message.buttons);
    box.setIcon(message.icon);
    box.showModal();
    return box.result;
}

// Hands the request to the shared wait window and blocks until it closes. The fields must be set
// before showModal, because the window's FormShow copies them into its worker. Its FormClose
// clears the request but keeps success and wrongRecorder, so both can still be read afterwards.
HartwatchConfFlow::WriteOutcome runWriterWindow(const HartwatchConfFlow::WriteRequest& request) {
    using WriteOutcome = HartwatchConfFlow::WriteOutcome;
    TFormHartwatchWriter* window = FormHartwatchWriter;
    // Without a wait window nothing is sent to the recorder, and the flow sees an ordinary
    // failure.
    if (!window)
        return WriteOutcome::Failed;
    window->write = request.write;
    window->erase = request.erase;
    window->reader = request.reader;
    window->settings = request.settings;
    window->expectedSerial = request.expectedSerial;
    window->setTextId(request.textId);
    window->showModal();
    // Tested before success so that a different recorder gets its own outcome; the wait window
    // shows no message for that case and leaves the report to the caller.
    if (window->wrongRecorder)
        return WriteOutcome::OtherRecorder;
    return window->success ? WriteOutcome::Done : WriteOutcome::Failed;
}

// The message callback keeps the owner pointer, so the owner must outlive the environment. The
// constructor passes the form itself, which contains the flow holding the environment.
HartwatchConfFlow::Environment programEnvironment(QWidget* owner) {
    HartwatchConfFlow::Environment environment;
    environment.makeReader = [] { return std::make_unique<THartwatchReader>(); };
    environment.now = [] { return common().now(); };
    environment.loadAutoSync = [] { return dbApi().getBool(recorderconf::autoSyncClockOption, true); };
    environment.storeAutoSync = [](bool value) { dbApi().setBool(recorderconf::autoSyncClockOption, value); };
    environment.runWriter = runWriterWindow;
    environment.showMessage = [owner](const HartwatchConfFlow::Message& message) {
        return showConfMessage(owner, message);
    };
    environment.processMessages = [] { QCoreApplication::processEvents(); };
    return environment;
}

// Uses the size hint, not the current width, so the result is the space the text needs even if the
// label has been given another size.
int captionRight(const QWidget* caption) {
    return caption->x() + caption->sizeHint().width();
}

} // namespace

// The flow receives this form as its view before any control exists. The controls are therefore
// created here, before a button, the timer or a caller can set the flow going. Both groups must
// exist before the time zone list is filled below.
TFormHartwatchConf::TFormHartwatchConf(QWidget* owner)
    : vcl::Form(owner), flow_(*this, programEnvironment(this)) {
    setObjectName(QStringLiteral("FormHartwatchConf"));
    setClientSize(designedWidth, 478);

    createInfoGroup();
    createSettingsGroup();

    ButtonOK = vcl::create<THVMButton>(this, "ButtonOK", {designedWidth - 170, 444, 75, 25},
                                       QStringLiteral("gen_button_save"));
    ButtonOK->setDefault(true);
    ButtonOK->OnClick = [this](QObject*) { flow_.save(); };
    ButtonCancel = vcl::create<THVMButton>(this, "ButtonCancel", {designedWidth - 87, 444, 75, 25},
                                           QStringLiteral("gen_button_cancel"));
    ButtonCancel->OnClick = [this](QObject*) { close(); };
    setCancelButton(ButtonCancel);

    TimerClock = vcl::named(new vcl::Timer(this, 1000), "TimerClock");
    TimerClock->OnTimer = [this](QObject*) { flow_.clockTick(); };

    // A failed fill is reported at once, but the dialog is still built, with whatever the list
    // then holds.
    if (!TCommon::fillTimeZoneComboBox(ComboBoxTimeZone))
        showConfMessage(this, {QStringLiteral("form_hartwatch_conf_error_msg8"), {}, DialogIcon::Warning});
    ComboBoxTimeZone->model()->sort(0);
    // Qt selects the first item when an empty combo box is filled. Clearing the selection after
    // the sort leaves no zone chosen until selectTimeZone is called, and entries() then reports an
    // empty zone.
    ComboBoxTimeZone->setCurrentIndex(-1);
}

TFormHartwatchConf::~TFormHartwatchConf() = default;

void TFormHartwatchConf::createInfoGroup() {
    GroupBoxInfo = vcl::create<THVMGroupBox>(this, "GroupBoxInfo", {8, 8, designedWidth - 16, 172},
                                             QStringLiteral("form_hartwatch_conf_text2"));
    // Creates one caption and value pair on the same row and returns both through the reference
    // parameters. The caption gets only a position, while the value label gets a fixed width that
    // fitToTexts later moves but does not change.
    auto row = [this](const char* captionName, const char* textId, const char* valueName, int top,
                      THVMLabel*& caption, QLabel*& value) {
        caption =
            vcl::create<THVMLabel>(GroupBoxInfo, captionName, QPoint(margin, top), QLatin1String(textId));
        value = vcl::create<QLabel>(GroupBoxInfo, valueName, {designedColumn, top, entryWidth, 17});
    };
    row("LabelSerialCaption", "form_hartwatch_conf_text3", "LabelSerial", 24, LabelSerialCaption,
        LabelSerial);
    row("LabelMemoryCaption", "form_hartwatch_conf_text4", "LabelMemory", 44, LabelMemoryCaption,
        LabelMemory);
    row("LabelBatteryCaption", "form_hartwatch_conf_text5", "LabelBatteryState", 64, LabelBatteryCaption,
        LabelBatteryState);
    row("LabelTimeCaption", "form_hartwatch_conf_text6", "LabelTime", 84, LabelTimeCaption, LabelTime);

    ButtonSyncTime = vcl::create<THVMButton>(GroupBoxInfo, "ButtonSyncTime", {margin, 110, 200, 25},
                                             QStringLiteral("form_hartwatch_conf_text19"));
    ButtonSyncTime->OnClick = [this](QObject*) { flow_.syncTime(); };
    ButtonClearMemory =
        vcl::create<THVMButton>(GroupBoxInfo, "ButtonClearMemory", {designedColumn, 110, 200, 25},
                                QStringLiteral("form_hartwatch_conf_text26"));
    ButtonClearMemory->OnClick = [this](QObject*) { flow_.clearMemory(); };
    CheckBoxAutoSyncHartwatch = vcl::create<THVMCheckBox>(GroupBoxInfo, "CheckBoxAutoSyncHartwatch",
                                                          {margin, 144, designedWidth - 40, 19},
                                                          QStringLiteral("form_hartwatch_conf_text7"));
    CheckBoxAutoSyncHartwatch->setChecked(true);
}

void TFormHartwatchConf::createSettingsGroup() {
    GroupBoxSettings = vcl::create<THVMGroupBox>(this, "GroupBoxSettings", {8, 188, designedWidth - 16, 246},
                                                 QStringLiteral("form_hartwatch_conf_text8"));
    QWidget* group = GroupBoxSettings;
    auto caption = [group](const char* name, const char* textId, int top) {
        // The offset of 3 lowers the caption's text towards the middle of the taller entry or
        // radio button on its row, so callers pass the top of that control.
        return vcl::create<THVMLabel>(group, name, QPoint(margin, top + 3), QLatin1String(textId));
    };
    auto radio = [group](const char* name, const char* textId, int left, int top) {
        return vcl::create<THVMRadioButton>(group, name, {left, top, 90, 21}, QLatin1String(textId));
    };

    LabelBattAlarm = caption("LabelBattAlarm", "form_hartwatch_conf_text12", 24);
    RadioButtonBattAlarmOn = radio("RadioButtonBattAlarmOn", "gen_button_on", designedColumn, 24);
    RadioButtonBattAlarmOff = radio("RadioButtonBattAlarmOff", "gen_button_off", designedColumn + 100, 24);
    LabelMemoryAlarm = caption("LabelMemoryAlarm", "form_hartwatch_conf_text13", 52);
    RadioButtonMemoryAlarmOn = radio("RadioButtonMemoryAlarmOn", "gen_button_on", designedColumn, 52);
    RadioButtonMemoryAlarmOff =
        radio("RadioButtonMemoryAlarmOff", "gen_button_off", designedColumn + 100, 52);
    // Each pair is a choice of its own; neither is checked until the recorder was read.
    batteryAlarm_ = new QButtonGroup(this);
    // Radio buttons with the same parent exclude each other in Qt. Without separate button groups,
    // choosing a memory alarm button would uncheck the battery alarm choice.
    batteryAlarm_->addButton(RadioButtonBattAlarmOn);
    batteryAlarm_->addButton(RadioButtonBattAlarmOff);
    memoryAlarm_ = new QButtonGroup(this);
    memoryAlarm_->addButton(RadioButtonMemoryAlarmOn);
    memoryAlarm_->addButton(RadioButtonMemoryAlarmOff);

    LabelBatteryVoltageAlarmLimit =
        caption("LabelBatteryVoltageAlarmLimit", "form_hartwatch_conf_text14", 82);
    EditBatteryVoltageAlarmLimit =
        vcl::create<QLineEdit>(group, "EditBatteryVoltageAlarmLimit", {designedColumn, 82, 50, 23});
    // Three characters are enough for 100. The field has no validator, so it can also hold letters
    // or be empty; entries() passes the text on unparsed.
    EditBatteryVoltageAlarmLimit->setMaxLength(3);
    LabelMemoryAlarmLimit = caption("LabelMemoryAlarmLimit", "form_hartwatch_conf_text15", 112);
    EditMemoryAlarmLimit =
        vcl::create<QLineEdit>(group, "EditMemoryAlarmLimit", {designedColumn, 112, 50, 23});
    EditMemoryAlarmLimit->setMaxLength(3);
    LabelShutdownTime = caption("LabelShutdownTime", "form_hartwatch_conf_text16", 142);
    TimePickerShutdownTime =
        vcl::create<QTimeEdit>(group, "TimePickerShutdownTime", {designedColumn, 142, 80, 23});
    TimePickerShutdownTime->setDisplayFormat(QStringLiteral("HH:mm"));
    LabelUserName = caption("LabelUserName", "form_mem_belt_conf_text14", 172);
    EditUserName = vcl::create<QLineEdit>(group, "EditUserName", {designedColumn, 172, entryWidth, 23});
    // QLineEdit applies this limit to setText as well as to typing, so a longer name passed to
    // showSettings would be cut here too.
    EditUserName->setMaxLength(HartwatchSettings::userNameChars);
    LabelTimeZone = caption("LabelTimeZone", "gen_timezone", 202);
    ComboBoxTimeZone =
        vcl::create<QComboBox>(group, "ComboBoxTimeZone", {designedColumn, 202, entryWidth, 23});
    // Keeps long zone names from driving the size hint while the dialog has its designed layout;
    // fitToTexts switches to the full contents when the form is shown.
    ComboBoxTimeZone->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

// The designed size is the least: the column of values and entries moves right of the longest
// caption, buttons and check box take their texts' width, and the groups and window follow.
void TFormHartwatchConf::fitToTexts() {
    // Reaches the captions in both groups. The value labels are plain QLabels and keep their
    // designed width.
    for (QWidget* label : findChildren<THVMLabel*>())
        label->adjustSize();
    // A caption starting at 12 with a text 260 wide ends at 272 and moves the column to 282. Texts
    // up to 218 wide leave it at 240.
    int column = designedColumn;
    for (const QWidget* caption :
         {static_cast<QWidget*>(LabelSerialCaption), static_cast<QWidget*>(LabelMemoryCaption),
          static_cast<QWidget*>(LabelBatteryCaption), static_cast<QWidget*>(LabelTimeCaption),
          static_cast<QWidget*>(LabelBattAlarm), static_cast<QWidget*>(LabelMemoryAlarm),
          static_cast<QWidget*>(LabelBatteryVoltageAlarmLimit), static_cast<QWidget*>(LabelMemoryAlarmLimit),
          static_cast<QWidget*>(LabelShutdownTime), static_cast<QWidget*>(LabelUserName),
          static_cast<QWidget*>(LabelTimeZone)})
        column = std::max(column, captionRight(caption) + 10);
    for (QWidget* value :
         {static_cast<QWidget*>(LabelSerial), static_cast<QWidget*>(LabelMemory),
          static_cast<QWidget*>(LabelBatteryState), static_cast<QWidget*>(LabelTime),
          static_cast<QWidget*>(EditBatteryVoltageAlarmLimit), static_cast<QWidget*>(EditMemoryAlarmLimit),
          static_cast<QWidget*>(TimePickerShutdownTime), static_cast<QWidget*>(EditUserName),
          static_cast<QWidget*>(ComboBoxTimeZone)})
        value->move(column, value->y());

    // Always starts from the designed width rather than the current one, so a control widened for
    // one language can shrink again at the next showing. For a designed 90, a hint of 100 gives
    // 108 and a hint of 70 gives 90.
    auto fitWidth = [](QWidget* control, int designed) {
        control->resize(std::max(designed, control->sizeHint().width() + 8), control->height());
    };
    for (QWidget* radio :
         {static_cast<QWidget*>(RadioButtonBattAlarmOn), static_cast<QWidget*>(RadioButtonBattAlarmOff),
          static_cast<QWidget*>(RadioButtonMemoryAlarmOn), static_cast<QWidget*>(RadioButtonMemoryAlarmOff)})
        fitWidth(radio, 90);
    RadioButtonBattAlarmOn->move(column, RadioButtonBattAlarmOn->y());
    RadioButtonMemoryAlarmOn->move(column, RadioButtonMemoryAlarmOn->y());
    // The wider of the two On buttons sets one place for both Off buttons, which keeps them
    // aligned. At column 240 with On buttons of 90 this gives 340, the designed position. The
    // radio widths must therefore be final before this line.
    const int offColumn =
        column + std::max(RadioButtonBattAlarmOn->width(), RadioButtonMemoryAlarmOn->width()) + 10;
    RadioButtonBattAlarmOff->move(offColumn, RadioButtonBattAlarmOff->y());
    RadioButtonMemoryAlarmOff->move(offColumn, RadioButtonMemoryAlarmOff->y());

    fitWidth(ButtonSyncTime, 200);
    fitWidth(ButtonClearMemory, 200);
    // Normally stands at the column, but gives way to a wide neighbour: a sync button of 200 ends
    // at 212 and leaves it at 240, while one of 240 pushes it to 262.
    ButtonClearMemory->move(std::max(column, ButtonSyncTime->x() + ButtonSyncTime->width() + 10),
                            ButtonClearMemory->y());
    // Has no designed minimum, so only the text itself counts towards the group width below.
    CheckBoxAutoSyncHartwatch->resize(CheckBoxAutoSyncHartwatch->sizeHint().width() + 8,
                                      CheckBoxAutoSyncHartwatch->height());
    fitWidth(ButtonOK, 75);
    fitWidth(ButtonCancel, 75);
    // Every zone name reads whole in the list.
    ComboBoxTimeZone->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The current width is the floor here, so unlike the buttons the box does not become narrower
    // at a later showing.
    ComboBoxTimeZone->resize(std::max(ComboBoxTimeZone->width(), ComboBoxTimeZone->sizeHint().width()),
                             ComboBoxTimeZone->height());

    // One right edge is taken over both groups so that they end up equally wide. This has to
    // follow every move and resize above, as it reads the children's final geometry.
    int contentRight = 0;
    for (QWidget* group : {static_cast<QWidget*>(GroupBoxInfo), static_cast<QWidget*>(GroupBoxSettings)}) {
        for (const QWidget* child : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            contentRight = std::max(contentRight, child->x() + child->width());
        contentRight = std::max(contentRight, group->sizeHint().width());
    }
    // Content reaching to 500 gives groups of 512 and, with 8 pixels on either side, a window of
    // 528. Content up to 472 keeps the designed 484 and 500.
    const int groupWidth = std::max(designedWidth - 16, contentRight + margin);
    GroupBoxInfo->resize(groupWidth, GroupBoxInfo->height());
    GroupBoxSettings->resize(groupWidth, GroupBoxSettings->height());
    const int width = groupWidth + 16;
    setClientSize(width, clientHeight());
    // Cancel is anchored to the right edge and Save is placed against it, so Cancel must move
    // first. At a width of 500 with buttons of 75 they land at 413 and 330, the places set in the
    // constructor.
    ButtonCancel->move(width - 12 - ButtonCancel->width(), ButtonCancel->y());
    ButtonOK->move(ButtonCancel->x() - 8 - ButtonOK->width(), ButtonOK->y());
}

bool TFormHartwatchConf::connectDevice(HartwatchDevice* reader) {
    return flow_.connectDevice(reader);
}

void TFormHartwatchConf::FormShow() {
    // Title and layout are set at each showing rather than in the constructor, so they follow the
    // language in use at that moment. The flow starts last, on a window that is already laid out.
    setWindowTitle(localizedText(recorderconf::windowTitleId));
    fitToTexts();
    flow_.shown();
}

void TFormHartwatchConf::FormClose() {
    flow_.closed();
}

// Fills the controls from the settings read. An alarm flag counts as on only when it is 1; any
// other value selects Off. The time zone and the clock are not set here but through selectTimeZone
// and showClock.
void TFormHartwatchConf::showSettings(const HartwatchSettings& settings) {
    EditUserName->setText(settings.userName);
    LabelSerial->setText(settings.serial);
    // The settings hold the free percentage while the label shows the used one: 30 free appears as
    // 70. showMemoryInUse writes to the same label and replaces this figure.
    LabelMemory->setText(QString::number(100 - settings.freeMemory));
    LabelBatteryState->setText(QString::number(settings.batteryLevel));
    (settings.batteryAlarmOn == 1 ? RadioButtonBattAlarmOn : RadioButtonBattAlarmOff)->setChecked(true);
    (settings.memoryAlarmOn == 1 ? RadioButtonMemoryAlarmOn : RadioButtonMemoryAlarmOff)->setChecked(true);
    EditBatteryVoltageAlarmLimit->setText(QString::number(settings.batteryAlarmLimit));
    EditMemoryAlarmLimit->setText(QString::number(settings.memoryAlarmLimit));
    // The picker holds a time of day: beyond 23:59 it shows its largest time, which Save refuses.
    const int minutes = std::clamp(settings.shutdownMinutes, 0, 24 * 60 - 1);
    // 1350 minutes become 22:30. The clamp also turns negative values into 00:00, since QTime
    // would be invalid for them.
    TimePickerShutdownTime->setTime(QTime(minutes / 60, minutes % 60));
}

// An empty text and one that is not in the list end the same way, with no zone selected, because
// findText returns -1 when nothing matches.
void TFormHartwatchConf::selectTimeZone(const QString& displayText) {
    ComboBoxTimeZone->setCurrentIndex(displayText.isEmpty() ? -1 : ComboBoxTimeZone->findText(displayText));
}

void TFormHartwatchConf::showClock(TDateTime clock) {
    LabelTime->setText(clock.toDisplayText());
}

void TFormHartwatchConf::showMemoryInUse(const QString& text) {
    LabelMemory->setText(text);
}

// While running, the timer calls the flow's clockTick about once a second; when stopped, the label
// keeps the last time shown.
void TFormHartwatchConf::setClockRunning(bool running) {
    TimerClock->setEnabled(running);
}

bool TFormHartwatchConf::autoSyncChecked() const {
    return CheckBoxAutoSyncHartwatch->isChecked();
}

void TFormHartwatchConf::setAutoSyncChecked(bool checked) {
    CheckBoxAutoSyncHartwatch->setChecked(checked);
}

// Copies the controls as they stand, without checking or converting them. On and Off are reported
// separately because both are false until showSettings has checked one of them, a state that a
// single flag could not express.
HartwatchConfEntries TFormHartwatchConf::entries() const {
    HartwatchConfEntries entries;
    entries.batteryAlarmOn = RadioButtonBattAlarmOn->isChecked();
    entries.batteryAlarmOff = RadioButtonBattAlarmOff->isChecked();
    entries.memoryAlarmOn = RadioButtonMemoryAlarmOn->isChecked();
    entries.memoryAlarmOff = RadioButtonMemoryAlarmOff->isChecked();
    entries.batteryAlarmLimit = EditBatteryVoltageAlarmLimit->text();
    entries.memoryAlarmLimit = EditMemoryAlarmLimit->text();
    entries.shutdownHours = TimePickerShutdownTime->time().hour();
    entries.shutdownMinutes = TimePickerShutdownTime->time().minute();
    entries.userName = EditUserName->text();
    // No selection becomes an empty string, the same form selectTimeZone takes for it.
    entries.timeZoneDisplay =
        ComboBoxTimeZone->currentIndex() < 0 ? QString() : ComboBoxTimeZone->currentText();
    return entries;
}

// Puts the cursor on the control that belongs to a field; for an alarm choice that is its On
// button, whichever of the pair is checked.
void TFormHartwatchConf::focus(HartwatchConfField field) {
    QWidget* control = nullptr;
    switch (field) {
    case HartwatchConfField::BatteryAlarm:
        control = RadioButtonBattAlarmOn;
        break;
    case HartwatchConfField::MemoryAlarm:
        control = RadioButtonMemoryAlarmOn;
        break;
    case HartwatchConfField::BatteryAlarmLimit:
        control = EditBatteryVoltageAlarmLimit;
        break;
    case HartwatchConfField::MemoryAlarmLimit:
        control = EditMemoryAlarmLimit;
        break;
    case HartwatchConfField::ShutdownTime:
        control = TimePickerShutdownTime;
        break;
    case HartwatchConfField::TimeZone:
        control = ComboBoxTimeZone;
        break;
    case HartwatchConfField::UserName:
        control = EditUserName;
        break;
    }
    // The pointer starts as null and is used unconditionally here, so a new HartwatchConfField
    // value needs its own case above.
    control->setFocus();
}

// Lets the flow end the dialog through the same close() that the Cancel button uses.
void TFormHartwatchConf::closeDialog() {
    close();
}
