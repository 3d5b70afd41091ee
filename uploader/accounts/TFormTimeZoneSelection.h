#pragma once

#include "platform/vcl/Form.h"

#include <QString>
#include <vector>

class QComboBox;
class THVMButton;
class THVMLabel;

// Lets the user pick one of the time-zone names the service offered. `result` is 2 from every
// show on and 1 after OK with a name chosen.
class TFormTimeZoneSelection : public vcl::Form {
    Q_OBJECT

public:
    explicit TFormTimeZoneSelection(QWidget* owner = nullptr);

    int result = 2;

    // Lists the names as given (unsorted, duplicates kept), leaving none selected: the user
    // chooses, even when this computer's zone is among them.
    void setTimeZoneNames(const std::vector<QString>& names);
    QString getSelectedTimeZone() const;

    THVMLabel* LabelInfo;
    THVMLabel* LabelTimeZone;
    QComboBox* ComboBoxTimeZone;
    THVMButton* ButtonOK;
    THVMButton* ButtonCancel;

protected:
    void FormShow() override;

private:
    void ButtonOKClick();
    void ButtonCancelClick();
};

// The program's one instance.
extern TFormTimeZoneSelection* FormTimeZoneSelection;
