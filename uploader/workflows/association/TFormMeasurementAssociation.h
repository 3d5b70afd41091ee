#pragma once

#include "platform/vcl/Events.h"
#include "platform/vcl/Form.h"
#include "workflows/association/ReplyGuard.h"

#include <cstdint>
#include <memory>
#include <vector>

class AssociationServices;
class THVMBitBtn;
class THVMGroupBox;
class THVMLabel;
struct RriHeader;
namespace vcl {
class Button;
class StringGrid;
} // namespace vcl

// Puts together the server measurements that belong to one assessment: the left grid lists the
// measurements on offer, the right one those chosen for the assessment; rows move between them
// with the arrow buttons. OK checks the chosen set (under four weeks from the first start to the
// last end, no two overlapping) and stores it on the service.
//
// A caller sets the assessment and the measurements, assigns OnAssociationComplete and shows the
// window. OnAssociationComplete fires whenever the window closes; `saved` tells a stored set from
// a cancel. While the save runs the window stays open.
class TFormMeasurementAssociation : public vcl::Form {
    Q_OBJECT

public:
    explicit TFormMeasurementAssociation(QWidget* owner = nullptr);
    ~TFormMeasurementAssociation() override;

    // The service calls (the program's asynchronous front by default).
    void setServices(AssociationServices* services) { services_ = services; }

    void setAssessment(std::int64_t id) { assessmentId = id; }
    // The measurements the grids show: those on offer on the left, those already the assessment's
    // on the right. Replaces what the window held.
    void setMeasurements(std::vector<RriHeader> offered, std::vector<RriHeader> associated);

    std::int64_t assessmentId = 0;
    vcl::NotifyEvent OnAssociationComplete;
    bool showMessages = true;
    // The measurement ids of the right grid as last sent to the service.
    std::vector<std::int64_t> selectedIds;
    // True once the chosen set has been stored during this showing.
    bool saved = false;
    bool saving() const { return saving_; }

    THVMGroupBox* GroupBoxMeasurements;
    THVMLabel* LabelInstruction;
    THVMGroupBox* GroupBoxUploadedMeasurements;
    vcl::StringGrid* AsgUploadedMeasurements;
    THVMGroupBox* GroupBoxAssessmentMeasurements;
    vcl::StringGrid* AsgAssessmentMeasurements;
    vcl::Button* ButtonAdd;
    vcl::Button* ButtonRemove;
    THVMBitBtn* ButtonOK;
    THVMBitBtn* ButtonCancel;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    void FormClose() override;

private:
    void clear();
    std::vector<std::int64_t> collectIds(const vcl::StringGrid& grid, bool selectedOnly) const;
    void removeRows(vcl::StringGrid& grid, const std::vector<std::int64_t>& ids);
    const RriHeader* findHeader(std::int64_t id) const;
    void addRows(vcl::StringGrid& grid, const std::vector<const RriHeader*>& headers);
    void moveRows(vcl::StringGrid& source, vcl::StringGrid& target);
    void ButtonOKClick();
    void saveAssociation();
    void onAssociationSaved();
    void onAssociationFailed();
    void setSaving(bool saving);
    void showMessage(const QString& textId);

    AssociationServices* services_;
    std::vector<std::unique_ptr<RriHeader>> allHeaders_;
    bool saving_ = false;
    ReplyGuard replies_;
};

// The program's one instance.
extern TFormMeasurementAssociation* FormMeasurementAssociation;
