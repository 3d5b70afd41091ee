/*
 * Shows the add-person dialog, collects its fields into a PersonEntry and leaves the service calls
 * to flow_, for which the form acts as the view. OK validates the entry and submits it; the flow
 * then calls back to show the busy state, report an error or close the dialog. The same form
 * object serves many showings, so FormShow clears what the last one left. The services, the clock
 * and the units option come from the environment, which can be replaced through setEnvironment.
 */
#include "accounts/people/TFormAddHealthUser.h"

#include "accounts/FormTexts.h"
#include "accounts/TFormSelectDate.h"
#include "accounts/people/ThreadedPeopleServices.h"
#include "platform/vcl/Cursor.h"
#include "platform/vcl/Design.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/options/DBApi.h"
#include "shell/texts/TLocalizationHandler.h"
#include "webservice/failuretext/ServiceErrorBox.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

TFormAddHealthUser* FormAddHealthUser = nullptr;

namespace {

constexpr int firstRowTop = 92;
constexpr int rowHeight = 28;
constexpr int fieldLeft = 160;
constexpr int fieldWidth = 230;

int rowTop(int row) {
    // Row 3, for example, starts at 92 + 3 * 28 = 176.
    return firstRowTop + row * rowHeight;
}

THVMLabel* rowLabel(QWidget* box, int row, const char* name, const char* textId) {
    // The label starts 3 pixels below the top of its row to line up with the text of the 22 pixel
    // high field.
    return vcl::create<THVMLabel>(box, name, QRect(10, rowTop(row) + 3, 145, 17),
                                  QString::fromLatin1(textId));
}

// Keeps at most `limit` characters in the edit, cutting pasted text between characters.
QLineEdit* limitedEdit(QWidget* box, int row, const char* name, int limit) {
    auto* edit = vcl::create<QLineEdit>(box, name, {fieldLeft, rowTop(row), fieldWidth, 22});
    // The limit counts characters, with a surrogate pair as one, so it is applied here on every
    // change. setText raises textChanged again, but the cut text already fits, so the second pass
    // changes nothing and the recursion ends. setText also moves the cursor to the end.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, limit](const QString& text) {
        const QString cut = cutToCharacters(text, limit);
        if (cut.size() != text.size())
            edit->setText(cut);
    });
    return edit;
}

// Declared ahead because the constructor uses it; the definition stands at the end of the file.
TFormAddHealthUser::Environment addHealthUserEnvironment();

} // namespace

TFormAddHealthUser::TFormAddHealthUser(QWidget* owner) : vcl::Form(owner), flow_(*this) {
    setObjectName(QStringLiteral("FormAddHealthUser"));
    setClientSize(420, 380);
    createControls();
    // Sets the program's real services as the default; a later setEnvironment replaces them all at
    // once.
    setEnvironment(addHealthUserEnvironment());
}

void TFormAddHealthUser::createControls() {
    GroupBoxUserData = vcl::create<THVMGroupBox>(this, "GroupBoxUserData", {8, 8, 404, 330},
                                                 QStringLiteral("form_add_user_text1"));
    QWidget* box = GroupBoxUserData;
    LabelInformation = vcl::create<THVMLabel>(box, "LabelInformation", {10, 20, 384, 66},
                                              QStringLiteral("form_add_user_text3"));
    LabelInformation->setWordWrap(true);
    LabelInformation->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    rowLabel(box, 0, "LabelFirstname", "form_add_user_text2");
    EditFirstname = limitedEdit(box, 0, "EditFirstname", firstNameLimit);
    rowLabel(box, 1, "LabelLastname", "form_add_user_text4");
    EditLastname = limitedEdit(box, 1, "EditLastname", lastNameLimit);
    rowLabel(box, 2, "LabelEmail", "form_add_user_text5");
    EditEmail = limitedEdit(box, 2, "EditEmail", emailLimit);
    rowLabel(box, 3, "LabelDoB", "form_add_user_text6");
    EditDoB = vcl::create<QLineEdit>(box, "EditDoB", {fieldLeft, rowTop(3), fieldWidth - 34, 22});
    // The date cannot be typed, only chosen through the button, so the text shown never needs
    // parsing.
    EditDoB->setEnabled(false);
    ButtonDoB = vcl::create<QPushButton>(box, "ButtonDoB", {fieldLeft + fieldWidth - 30, rowTop(3), 30, 22});
    ButtonDoB->setText(QStringLiteral("..."));
    connect(ButtonDoB, &QPushButton::clicked, this, [this] { ButtonDoBClick(); });
    rowLabel(box, 4, "LabelGender", "form_add_user_text7");
    ComboBoxGender = vcl::create<QComboBox>(box, "ComboBoxGender", {fieldLeft, rowTop(4), fieldWidth, 22});
    rowLabel(box, 5, "LabelActClass", "form_add_user_text16");
    ComboBoxActClass =
        vcl::create<QComboBox>(box, "ComboBoxActClass", {fieldLeft, rowTop(5), fieldWidth, 22});

    LabelHeight = rowLabel(box, 6, "LabelHeight", "gen_height_cm");
    // The metric and imperial edits occupy the same place in the row. All are created here, and
    // showUnits makes one set visible.
    EditHeightCm = vcl::create<QLineEdit>(box, "EditHeightCm", {fieldLeft, rowTop(6), 80, 22});
    EditHeightFeet = vcl::create<QLineEdit>(box, "EditHeightFeet", {fieldLeft, rowTop(6), 40, 22});
    LabelFeet = vcl::create<QLabel>(box, "LabelFeet", {fieldLeft + 44, rowTop(6) + 3, 12, 17});
    LabelFeet->setText(QStringLiteral("'"));
    EditHeightInch = vcl::create<QLineEdit>(box, "EditHeightInch", {fieldLeft + 60, rowTop(6), 40, 22});
    LabelInch = vcl::create<QLabel>(box, "LabelInch", {fieldLeft + 104, rowTop(6) + 3, 16, 17});
    LabelInch->setText(QStringLiteral("''"));
    LabelWeight = rowLabel(box, 7, "LabelWeight", "gen_weight_kg");
    EditWeightKg = vcl::create<QLineEdit>(box, "EditWeightKg", {fieldLeft, rowTop(7), 80, 22});
    EditWeightPounds = vcl::create<QLineEdit>(box, "EditWeightPounds", {fieldLeft, rowTop(7), 80, 22});

    HVMButtonOK =
        vcl::create<THVMBitBtn>(this, "HVMButtonOK", {254, 348, 75, 25}, QStringLiteral("gen_button_ok"));
    HVMButtonOK->setDefault(true);
    HVMButtonOK->OnClick = [this](QObject*) { HVMButtonOKClick(); };
    HVMButtonCancel = vcl::create<THVMBitBtn>(this, "HVMButtonCancel", {337, 348, 75, 25},
                                              QStringLiteral("gen_button_cancel"));
    HVMButtonCancel->OnClick = [this](QObject*) { HVMButtonCancelClick(); };
    setCancelButton(HVMButtonCancel);
}

void TFormAddHealthUser::setEnvironment(Environment environment) {
    environment_ = std::move(environment);
    // The flow gets its own copy of the services pointer and the clock, so both have to be set
    // together. The units option stays with the form, which alone uses it.
    flow_.setEnvironment({environment_.services, environment_.now});
}

void TFormAddHealthUser::FormShow() {
    setWindowTitle(localizedText("form_add_user_text15"));
    // Filled on each show, so the texts follow the current language. The order must match the
    // Gender enum, because entry() casts the index to it: not selected, male, female.
    ComboBoxGender->clear();
    for (const char* id : {"form_add_user_text14", "form_add_user_text12", "form_add_user_text13"})
        ComboBoxGender->addItem(localizedText(id));
    result = 2;
    // Forgets a person created in an earlier showing; otherwise OK would send details for that
    // person instead of creating a new one.
    flow_.reset();
    // Has to come before resetFields, which selects the first item of the list.
    fillActivityClasses();
    resetFields();
    // Read on each show, so a changed option takes effect the next time the dialog opens. Without
    // an option source the units are metric.
    metricUnits = unitsFromOption(environment_.unitsOption ? environment_.unitsOption() : 0) ==
                  MeasurementUnits::Metric;
    showUnits();
    refreshCaptions(this);
    setCallRunning(false);
    EditFirstname->setFocus();
    centerOnScreen();
}

void TFormAddHealthUser::fillActivityClasses() {
    ComboBoxActClass->clear();
    // The first item stands for no choice, which shifts every class by one: item 1 is class 0.
    ComboBoxActClass->addItem(localizedText("form_add_user_text14"));
    const QLocale locale;
    // The number is formatted for the user's locale, which does no harm because entry() goes by
    // the index and never parses the text.
    for (double activityClass : activityClasses())
        ComboBoxActClass->addItem(locale.toString(activityClass));
}

void TFormAddHealthUser::resetFields() {
    ComboBoxGender->setCurrentIndex(0);
    ComboBoxActClass->setCurrentIndex(0);
    for (QLineEdit* edit : {EditFirstname, EditLastname, EditEmail, EditHeightCm, EditHeightFeet,
                            EditHeightInch, EditWeightKg, EditWeightPounds})
        edit->clear();
    // Goes through setBirthDate so that the stored date is cleared along with its text.
    setBirthDate(std::nullopt);
}

void TFormAddHealthUser::showUnits() {
    // The identifier has to be set before updateCaption, which is what brings the new text onto
    // the label.
    LabelHeight->TextIdentifier =
        metricUnits ? QStringLiteral("gen_height_cm") : QStringLiteral("gen_height_ft_in");
    LabelWeight->TextIdentifier =
        metricUnits ? QStringLiteral("gen_weight_kg") : QStringLiteral("gen_weight_lb");
    LabelHeight->updateCaption();
    LabelWeight->updateCaption();
    // The edits of the other units are only hidden. Their texts still reach the entry, where the
    // checks and the conversion pass over them.
    for (QWidget* metric : std::initializer_list<QWidget*>{EditHeightCm, EditWeightKg})
        metric->setVisible(metricUnits);
    for (QWidget* imperial : std::initializer_list<QWidget*>{EditHeightFeet, LabelFeet, EditHeightInch,
                                                             LabelInch, EditWeightPounds})
        imperial->setVisible(!metricUnits);
}

void TFormAddHealthUser::setBirthDate(std::optional<TDateTime> date) {
    // The stored date and the text shown change together here; setting one alone would send a date
    // other than the one displayed.
    birthDate_ = date;
    EditDoB->setText(date ? date->toDisplayDateText() : QString());
}

PersonEntry TFormAddHealthUser::entry() const {
    PersonEntry entry;
    entry.units = metricUnits ? MeasurementUnits::Metric : MeasurementUnits::Imperial;
    entry.firstName = EditFirstname->text();
    entry.lastName = EditLastname->text();
    entry.email = EditEmail->text();
    entry.birthDate = birthDate_;
    // An index of -1, meaning no current item, is clamped to 0 and so counts as not selected.
    entry.gender = static_cast<Gender>(std::clamp(ComboBoxGender->currentIndex(), 0, 2));
    const int classIndex = ComboBoxActClass->currentIndex();
    // Item 0 leaves the class absent, which differs from choosing class 0. Item 9 reads element 8
    // of the list, which is 7.5.
    if (classIndex > 0 && classIndex <= static_cast<int>(activityClasses().size()))
        entry.activityClass = activityClasses()[classIndex - 1];
    entry.heightCm = EditHeightCm->text();
    entry.weightKg = EditWeightKg->text();
    entry.heightFeet = EditHeightFeet->text();
    entry.heightInch = EditHeightInch->text();
    entry.weightPounds = EditWeightPounds->text();
    return entry;
}

void TFormAddHealthUser::ButtonDoBClick() {
    // The date dialog is a shared instance; until it exists the button does nothing.
    if (!FormSelectDate)
        return;
    TFormSelectDate& dialog = *FormSelectDate;
    // The dialog's texts and its date are set on every use, before it shows, since the same
    // instance may have been opened for another purpose.
    dialog.captionTextId = QStringLiteral("form_select_dob_text1");
    dialog.labelTextId = QStringLiteral("form_select_dob_text2");
    // Opens on the date chosen before, or on 1 January 1970 when there is none.
    dialog.TheCalendar->setSelectedDate(birthDate_ ? birthDate_->toQDateTime().date() : QDate(1970, 1, 1));
    dialog.showModal();
    // Cancelling the date dialog removes a date chosen before.
    if (dialog.result == 1)
        setBirthDate(TDateTime::fromQDateTime(dialog.TheCalendar->selectedDate().startOfDay()));
    else
        setBirthDate(std::nullopt);
}

bool TFormAddHealthUser::validateInput() {
    // The age check needs the current time; the program's clock is preferred over the computer's
    // when one is given.
    const std::optional<EntryRefusal> refusal =
        checkEntry(entry(), environment_.now ? environment_.now() : TDateTime::now());
    if (!refusal)
        return true;
    showMessage(QString::fromLatin1(refusal->messageId));
    // The date edit is disabled and cannot take the focus, so the date dialog opens instead.
    // Choosing a valid date there does not resume the OK: the method still returns false and the
    // user presses OK again.
    if (refusal->focus == PersonField::BirthDate)
        ButtonDoBClick();
    else
        control(refusal->focus)->setFocus();
    return false;
}

QWidget* TFormAddHealthUser::control(PersonField field) const {
    switch (field) {
    case PersonField::FirstName:
        return EditFirstname;
    case PersonField::Email:
        return EditEmail;
    case PersonField::BirthDate:
        return ButtonDoB;
    case PersonField::HeightCm:
        return EditHeightCm;
    case PersonField::WeightKg:
        return EditWeightKg;
    case PersonField::HeightFeet:
        return EditHeightFeet;
    case PersonField::WeightPounds:
        return EditWeightPounds;
    }
    // Reached only for a value outside the enum; the switch covers every named field.
    return EditFirstname;
}

void TFormAddHealthUser::HVMButtonOKClick() {
    // The running call is tested first, so no message box appears while an answer is awaited.
    if (flow_.callRunning() || !validateInput())
        return;
    flow_.submit(entry());
}

void TFormAddHealthUser::HVMButtonCancelClick() {
    close();
}

bool TFormAddHealthUser::FormCloseQuery() {
    // The running call's answer decides what exists on the service; wait for it.
    return !flow_.callRunning();
}

void TFormAddHealthUser::FormClose() {
    // Must come before the result is read, because it raises the result to 1 when the person was
    // created but the details were not stored.
    flow_.dialogClosed();
    result = flow_.result();
}

void TFormAddHealthUser::showMessage(const QString& textId) {
    showMessageBox(localizedText(textId), windowTitle(), DialogIcon::Information, false);
}

void TFormAddHealthUser::setCallRunning(bool running) {
    // The cursor belongs to the whole screen, not to this form, so each start of a call must be
    // matched by a call with false. The flow does this on success and on failure alike.
    vcl::setScreenCursor(running ? Qt::WaitCursor : Qt::ArrowCursor);
    HVMButtonOK->setEnabled(!running);
    // Cancel is disabled as well, in keeping with FormCloseQuery, which refuses to close during a
    // call.
    HVMButtonCancel->setEnabled(!running);
}

void TFormAddHealthUser::showWebServiceError() {
    showWebServiceErrorBox(environment_.services->lastFailure());
}

void TFormAddHealthUser::closeDialog() {
    // The flow has already set its result to 1 when it calls this, so the form's own copy is right
    // before the dialog closes.
    result = flow_.result();
    close();
}

namespace {

TFormAddHealthUser::Environment addHealthUserEnvironment() {
    // The clock and the option are passed as functions, so each use gets the present value instead
    // of the one at construction. A missing option reads as 0, which means metric.
    return {&ThreadedPeopleServices::global(), [] { return common().now(); },
            [] { return dbApi().getInt(QStringLiteral("MeasurementUnits"), 0); }};
}

} // namespace
