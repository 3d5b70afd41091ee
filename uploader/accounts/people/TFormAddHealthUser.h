#pragma once

#include "accounts/people/AddPersonFlow.h"
#include "platform/vcl/Form.h"

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class THVMBitBtn;
class THVMGroupBox;
class THVMLabel;

// The modal dialog that creates a new person on the analysis service from names, e-mail and
// optional details (birth date, gender, activity class, height and weight in the units the
// options choose). The caller shows it and reads result (1: the person exists) and user().
// While a call runs the buttons are disabled and the window does not close.
class TFormAddHealthUser : public vcl::Form, private AddPersonFlow::View {
    Q_OBJECT

public:
    struct Environment {
        PeopleServices* services = nullptr;
        std::function<TDateTime()> now;
        // The measurement units option as stored.
        std::function<int()> unitsOption;
    };

    explicit TFormAddHealthUser(QWidget* owner = nullptr);

    void setEnvironment(Environment environment);

    int result = 2;
    bool metricUnits = true;
    const User& user() const { return flow_.user(); }
    bool callRunning() const { return flow_.callRunning(); }
    // What the edits hold now, as the checks read it.
    PersonEntry entry() const;

    THVMGroupBox* GroupBoxUserData;
    THVMLabel* LabelInformation;
    QLineEdit* EditFirstname;
    QLineEdit* EditLastname;
    QLineEdit* EditEmail;
    QLineEdit* EditDoB;
    QPushButton* ButtonDoB;
    QComboBox* ComboBoxGender;
    QComboBox* ComboBoxActClass;
    THVMLabel* LabelHeight;
    QLineEdit* EditHeightCm;
    QLineEdit* EditHeightFeet;
    QLabel* LabelFeet;
    QLineEdit* EditHeightInch;
    QLabel* LabelInch;
    THVMLabel* LabelWeight;
    QLineEdit* EditWeightKg;
    QLineEdit* EditWeightPounds;
    THVMBitBtn* HVMButtonOK;
    THVMBitBtn* HVMButtonCancel;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    void FormClose() override;

private:
    void createControls();
    void ButtonDoBClick();
    void HVMButtonOKClick();
    void HVMButtonCancelClick();
    bool validateInput();
    void showMessage(const QString& textId);
    void resetFields();
    void fillActivityClasses();
    void showUnits();
    void setBirthDate(std::optional<TDateTime> date);
    QWidget* control(PersonField field) const;

    void setCallRunning(bool running) override;
    void showWebServiceError() override;
    void closeDialog() override;

    Environment environment_;
    std::optional<TDateTime> birthDate_;
    AddPersonFlow flow_;
};

// The program's one instance.
extern TFormAddHealthUser* FormAddHealthUser;
