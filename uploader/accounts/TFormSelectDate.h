#pragma once

#include "platform/vcl/Form.h"

#include <QString>

class QCalendarWidget;
class THVMBitBtn;
class THVMLabel;

// A month calendar in which the user picks one date. The caller sets the caption's and the
// label's text identifiers and the calendar's date, shows the dialog and reads `result` (2 from
// every show on, 1 after OK) and the calendar's date.
class TFormSelectDate : public vcl::Form {
    Q_OBJECT

public:
    explicit TFormSelectDate(QWidget* owner = nullptr);

    int result = 2;
    QString captionTextId;
    QString labelTextId;

    THVMLabel* TheLabel;
    QCalendarWidget* TheCalendar;
    THVMBitBtn* HVMButtonOK;
    THVMBitBtn* HVMButtonCancel;

protected:
    void FormShow() override;

private:
    void HVMButtonOKClick();
    void HVMButtonCancelClick();
};

// The program's one instance.
extern TFormSelectDate* FormSelectDate;
