#pragma once

#include "platform/vcl/Form.h"

class QLabel;
class QToolButton;
class THVMBitBtn;
class THVMButton;
class THVMLabel;

// Shown after a device was prepared for a member of a project group: how many members now have a
// device, and whether to go on with the same group, with another group or person, or stop. The
// caller sets preparedCount and groupSize, shows it modally and reads result.
class TFormProjectGroupPreparation : public vcl::Form {
    Q_OBJECT

public:
    enum Result : int { CloseResult = 0, SameGroupResult = 1, OtherGroupResult = 2 };

    explicit TFormProjectGroupPreparation(QWidget* owner = nullptr);

    int preparedCount = 0;
    int groupSize = 0;
    int result = CloseResult;

    QLabel* LabelDeviceCount;
    THVMLabel* LabelComplete;
    THVMLabel* LabelInstruction;
    THVMButton* ButtonPrepareForSameGroup;
    THVMLabel* LabelSameGroupHint;
    THVMButton* ButtonPrepareForElse;
    THVMLabel* LabelElseHint;
    THVMButton* ButtonClose;

protected:
    void FormShow() override;

private:
    void ButtonPrepareForSameGroupClick();
    void ButtonPrepareForElseClick();
    void ButtonCloseClick();
};

// The program's one instance.
extern TFormProjectGroupPreparation* FormProjectGroupPreparation;
