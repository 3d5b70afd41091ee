/*
 * Builds and runs a dialog that shows how many members of a group are prepared and turns the
 * button pressed into a result code. The caller's two counts are read when the dialog is shown and
 * again when the same-group button is pressed, so they have to be set before showing. Each show
 * starts from CloseResult; the two prepare handlers overwrite it just before closing the window,
 * and the close button leaves it as it is. Fixed captions are created from text identifiers, while
 * the count line is put together anew at each show.
 */
#include "accounts/people/TFormProjectGroupPreparation.h"

#include "accounts/FormTexts.h"
#include "accounts/people/CountsText.h"
#include "platform/vcl/Design.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/texts/TLocalizationHandler.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

TFormProjectGroupPreparation* FormProjectGroupPreparation = nullptr;

namespace {

// An identifier, not a text: FormShow localizes it for the window, and the message box receives it
// as it is.
const QString title = QStringLiteral("form_prepare_devices_text1");

THVMLabel* wrappedLabel(QWidget* parent, const char* name, const QRect& place, const char* textId) {
    auto* label = vcl::create<THVMLabel>(parent, name, place, QString::fromLatin1(textId));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// A button's hint: a small picture (which does nothing) and the italic text beside it.
THVMLabel* hint(QWidget* parent, const char* name, int top, const char* textId) {
    auto* picture = new QToolButton(parent);
    // The picture ends at x = 330, 4 pixels before its text, and the text ends at 502 like the
    // full-width labels. With a height of 52, the hint at 112 reaches 164 and stays clear of the
    // next one at 168.
    picture->setGeometry(312, top + 3, 18, 18);
    picture->setAutoRaise(true);
    picture->setIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation));
    THVMLabel* label = wrappedLabel(parent, name, {334, top, 168, 52}, textId);
    QFont italic = label->font();
    italic.setItalic(true);
    label->setFont(italic);
    return label;
}

} // namespace

TFormProjectGroupPreparation::TFormProjectGroupPreparation(QWidget* owner) : vcl::Form(owner) {
    setObjectName(QStringLiteral("FormProjectGroupPreparation"));
    // Taller than designed, so that the longest translations of the hints fit.
    setClientSize(514, 262);
    LabelDeviceCount = vcl::create<QLabel>(this, "LabelDeviceCount", {16, 12, 486, 34});
    LabelDeviceCount->setWordWrap(true);
    LabelDeviceCount->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelComplete = wrappedLabel(this, "LabelComplete", {16, 50, 486, 17}, "form_prepare_devices_text44");
    LabelInstruction =
        wrappedLabel(this, "LabelInstruction", {16, 72, 486, 34}, "form_prepare_devices_text46");
    ButtonPrepareForSameGroup = vcl::create<THVMButton>(this, "ButtonPrepareForSameGroup", {16, 112, 290, 25},
                                                        QStringLiteral("form_prepare_devices_text47"));
    ButtonPrepareForSameGroup->OnClick = [this](QObject*) { ButtonPrepareForSameGroupClick(); };
    LabelSameGroupHint = hint(this, "LabelSameGroupHint", 112, "form_prepare_devices_text49");
    ButtonPrepareForElse = vcl::create<THVMButton>(this, "ButtonPrepareForElse", {16, 168, 290, 25},
                                                   QStringLiteral("form_prepare_devices_text48"));
    ButtonPrepareForElse->setDefault(true);
    ButtonPrepareForElse->OnClick = [this](QObject*) { ButtonPrepareForElseClick(); };
    LabelElseHint = hint(this, "LabelElseHint", 168, "form_prepare_devices_text50");
    ButtonClose =
        vcl::create<THVMButton>(this, "ButtonClose", {427, 229, 75, 25}, QStringLiteral("gen_button_close"));
    ButtonClose->OnClick = [this](QObject*) { ButtonCloseClick(); };
    setCancelButton(ButtonClose);
}

void TFormProjectGroupPreparation::FormShow() {
    setWindowTitle(localizedText(title));
    refreshCaptions(this);
    // The form can be shown repeatedly, so an earlier answer must not survive into a show that
    // ends without a choice.
    result = CloseResult;
    LabelDeviceCount->setText(
        textWithCounts(localizedText("form_prepare_devices_text45"), {preparedCount, groupSize}));
    centerOnScreen();
}

void TFormProjectGroupPreparation::ButtonPrepareForSameGroupClick() {
    // With 2 of 5 prepared the dialog closes with SameGroupResult. With 5 of 5 nobody is left, so
    // the user gets a message and the dialog stays open for another choice; the initial counts of
    // 0 and 0 take that path too.
    if (preparedCount < groupSize) {
        result = SameGroupResult;
        close();
        return;
    }
    showMessageBox(QStringLiteral("form_prepare_devices_text71"), title, DialogIcon::Information, true);
}

void TFormProjectGroupPreparation::ButtonPrepareForElseClick() {
    result = OtherGroupResult;
    close();
}

// Leaves result at the CloseResult set by FormShow.
void TFormProjectGroupPreparation::ButtonCloseClick() {
    close();
}
