/*
 * Shows a calendar with a caption and a label chosen by the caller, and records in result whether
 * the user confirmed. The picked date stays in the calendar widget, where the caller reads it
 * after the dialog closes.
 */
#include "accounts/TFormSelectDate.h"

#include "accounts/FormTexts.h"
#include "platform/core/DateTime.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/texts/TLocalizationHandler.h"

#include <QCalendarWidget>

TFormSelectDate* FormSelectDate = nullptr;

TFormSelectDate::TFormSelectDate(QWidget* owner) : vcl::Form(owner) {
    setObjectName(QStringLiteral("FormSelectDate"));
    setClientSize(300, 290);

    TheLabel = new THVMLabel(this);
    TheLabel->setObjectName(QStringLiteral("TheLabel"));
    TheLabel->setGeometry(8, 8, 284, 34);
    TheLabel->setWordWrap(true);
    TheLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    TheCalendar = new QCalendarWidget(this);
    TheCalendar->setObjectName(QStringLiteral("TheCalendar"));
    TheCalendar->setGeometry(8, 46, 284, 200);
    TheCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);

    HVMButtonOK = new THVMBitBtn(this, QStringLiteral("gen_button_ok"));
    HVMButtonOK->setGeometry(136, 256, 75, 25);
    HVMButtonOK->setDefault(true);
    HVMButtonOK->OnClick = [this](QObject*) { HVMButtonOKClick(); };
    HVMButtonCancel = new THVMBitBtn(this, QStringLiteral("gen_button_cancel"));
    HVMButtonCancel->setGeometry(217, 256, 75, 25);
    HVMButtonCancel->OnClick = [this](QObject*) { HVMButtonCancelClick(); };
    setCancelButton(HVMButtonCancel);
}

void TFormSelectDate::FormShow() {
    // Resetting here means that an OK from an earlier showing can't be mistaken for a new one.
    result = 2;
    setWindowTitle(localizedText(captionTextId));
    // Month and day names in the interface language.
    TheCalendar->setLocale(displayLocale());
    // The label is created without an identifier, so the caller's is stored in it before
    // refreshCaptions runs over the form.
    TheLabel->TextIdentifier = labelTextId;
    TheLabel->setText(localizedText(labelTextId));
    refreshCaptions(this);
    centerOnScreen();
}

// The result is set before closing, so it is in place when the caller continues.
void TFormSelectDate::HVMButtonOKClick() {
    result = 1;
    close();
}

// Leaves result at 2; the calendar may still show a date the user clicked, so the caller must
// check result first.
void TFormSelectDate::HVMButtonCancelClick() {
    close();
}
