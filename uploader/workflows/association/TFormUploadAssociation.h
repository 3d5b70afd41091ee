#pragma once

#include "platform/vcl/Events.h"
#include "platform/vcl/Form.h"
#include "workflows/association/ReplyGuard.h"
#include "workflows/association/Reservation.h"

#include <QString>
#include <cstdint>
#include <memory>

class AssociationServices;
class QLabel;
class THVMBitBtn;
class THVMButton;
class THVMLabel;
class THVMSpeedButton;

// Finds out whether the connected recorder is reserved for an assessment of a person and, when it
// is, asks whether to upload to that person and assessment as prepared, to choose another person,
// or to cancel. Without such a reservation it asks nothing and answers ChoosePerson.
//
// The caller sets `deviceName` and `OnExecutionComplete`, then calls checkReservation, which
// returns at once. OnExecutionComplete fires once per check, after the window has closed when it
// was shown; then `result` holds the answer (with `userId`, `assessmentId` and `personName` for
// UploadAsPrepared). A failed request shows the service error message and answers Cancel.
class TFormUploadAssociation : public vcl::Form {
    Q_OBJECT

public:
    explicit TFormUploadAssociation(QWidget* owner = nullptr);
    ~TFormUploadAssociation() override;

    // The service calls (the program's asynchronous front by default).
    void setServices(AssociationServices* services) { services_ = services; }

    // Starts a check for the recorder named by deviceName; false (and nothing happens) while the
    // previous check has not completed.
    bool checkReservation();
    bool checking() const { return checking_; }

    QString deviceName;
    vcl::NotifyEvent OnExecutionComplete;

    UploadChoice result = UploadChoice::Cancel;
    std::int64_t userId = 0;
    std::int64_t assessmentId = 0;
    QString personName;

    THVMLabel* LabelAssociationTitle;
    QLabel* LabelName;
    THVMLabel* LabelSelectFunction;
    THVMButton* ButtonAssociation;
    THVMSpeedButton* ButtonAssociationHelp;
    THVMLabel* LabelAssociationHelp;
    THVMButton* ButtonPerson;
    THVMSpeedButton* ButtonPersonHelp;
    THVMLabel* LabelPersonHelp;
    THVMBitBtn* ButtonCancel;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    struct Check;

    void clear();
    void requestReservees(const std::shared_ptr<Check>& check);
    void onReserveesReceived(const std::shared_ptr<Check>& check);
    void onAssessmentReceived(const Check& check);
    void onWebServiceError();
    void finish(UploadChoice value);
    void notifyCompletion();

    AssociationServices* services_;
    bool checking_ = false;
    ReplyGuard replies_;
};

// The program's one instance.
extern TFormUploadAssociation* FormUploadAssociation;
