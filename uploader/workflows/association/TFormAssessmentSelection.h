#pragma once

#include "platform/core/DateTime.h"
#include "platform/vcl/Form.h"
#include "workflows/association/ReplyGuard.h"

#include <cstdint>
#include <memory>
#include <vector>

class AssociationServices;
class QLabel;
class THVMBitBtn;
class THVMGroupBox;
struct Assessment;
struct User;
namespace vcl {
class StringGrid;
}

// Picks one assessment out of the caller's list, showing each one's state, dates and the names of
// its specialist and assistant (looked up in the service's specialists on every show).
//
// The caller sets `assessments` and LabelInfo's caption, shows the window modally and reads
// `result`: 1 after OK with a ticked assessment (then `selectedAssessmentId` and
// `selectedMeasurementsFrom`), 2 otherwise. The list stays the caller's.
class TFormAssessmentSelection : public vcl::Form {
    Q_OBJECT

public:
    explicit TFormAssessmentSelection(QWidget* owner = nullptr);
    ~TFormAssessmentSelection() override;

    // The service calls (the program's asynchronous front by default).
    void setServices(AssociationServices* services) { services_ = services; }

    int result = 2;
    std::int64_t selectedAssessmentId = 0;
    TDateTime selectedMeasurementsFrom;
    std::vector<Assessment*>* assessments = nullptr;

    // True from the show until the specialists have arrived or failed.
    bool loadingPersonnel() const { return loadingPersonnel_; }

    THVMGroupBox* GroupBoxAssessments;
    QLabel* LabelInfo;
    vcl::StringGrid* AsgAssessments;
    THVMBitBtn* ButtonOK;
    THVMBitBtn* ButtonCancel;

protected:
    void FormShow() override;
    // The program's end chooses no assessment, whatever a previous show chose.
    void FormEnded() override { result = 2; }
    void FormClose() override;

private:
    struct Personnel;

    void requestPersonnel();
    void onPersonnelReceived(const std::shared_ptr<Personnel>& personnel);
    void onPersonnelFailed();
    void fillGrid();
    void fillRow(int row, const Assessment& assessment);
    Assessment* getAssessmentOfRow(int row) const;
    QString getPersonnelName(std::int64_t userId) const;
    bool AsgAssessmentsCanEditCell(int col, int row) const;
    void AsgAssessmentsCheckBoxClick(int col, int row, bool checked);
    void ButtonOKClick();
    void ButtonCancelClick();

    AssociationServices* services_;
    std::shared_ptr<Personnel> personnel_;
    bool loadingPersonnel_ = false;
    ReplyGuard replies_;
};

// The program's one instance.
extern TFormAssessmentSelection* FormAssessmentSelection;
