#pragma once

#include "platform/core/DateTime.h"
#include "platform/vcl/Form.h"
#include "workflows/association/ReplyGuard.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DBApi;
class PreparationServices;
class QCheckBox;
class QLineEdit;
class QWidget;
class TFormDevicePreparation;
class TFormProjectGroupPreparation;
class THVMButton;
class THVMBitBtn;
class THVMCheckBox;
class THVMGroupBox;
class THVMLabel;
class THVMTabSheet;
struct Assessment;
struct GroupAssessment;
struct User;
namespace vcl {
class PageControl;
class StringGrid;
} // namespace vcl

// Device preparation: the wizard that chooses the assessment a recorder is prepared for, through
// a person and one of the person's open assessments, or through a project group and a member
// without a recorder. In single mode it runs the preparation itself (and, for a group, offers the
// next member); in multi mode it only hands back the choice (`result` 1 and the selected values).
class TFormPrepareDevices : public vcl::Form {
    Q_OBJECT

public:
    enum Page : int { SelectionPage = 0, AssessmentsPage = 1, GroupMembersPage = 2 };

    explicit TFormPrepareDevices(QWidget* owner = nullptr);
    ~TFormPrepareDevices() override;

    // The service calls (the program's front by default); the preparation and group windows
    // (the program's instances by default); the options.
    void setServices(PreparationServices* services) { services_ = services; }
    void setWindows(TFormDevicePreparation* preparation, TFormProjectGroupPreparation* groupContinuation);
    void setOptions(DBApi* options) { options_ = options; }

    bool multiMode = false;
    int result = 2;
    int page = SelectionPage;
    std::int64_t selectedUserId = 0;
    GroupAssessment* selectedGroup = nullptr;
    std::int64_t selectedAssessmentId = 0;
    TDateTime selectedMeasurementsFrom;
    QString selectedPersonText;
    QString selectedGroupName;

    // True while a call of this window runs.
    bool loading() const { return calling_; }

    QWidget* PanelSelection;
    THVMLabel* LabelSelection;
    vcl::PageControl* PageControl;
    THVMTabSheet* TabSheetAssessments;
    THVMTabSheet* TabSheetProjectGroups;
    THVMGroupBox* GroupBoxSearch;
    QLineEdit* EditFirstname;
    QLineEdit* EditLastname;
    QLineEdit* EditPersonId;
    QLineEdit* EditEmail;
    THVMButton* ButtonSearch;
    THVMGroupBox* GroupBoxUsers;
    vcl::StringGrid* AdvStringGridUsers;
    THVMGroupBox* GroupBoxSearchGroups;
    QLineEdit* EditName;
    THVMCheckBox* CheckBoxNone;
    THVMCheckBox* CheckBoxSome;
    THVMCheckBox* CheckBoxAll;
    THVMButton* ButtonSearchGroups;
    THVMGroupBox* GroupBoxGroups;
    vcl::StringGrid* AdvStringGridGroups;
    THVMGroupBox* GroupBoxAssessments;
    vcl::StringGrid* AdvStringGridAssessments;
    THVMGroupBox* GroupBoxGroupAssessments;
    vcl::StringGrid* AdvStringGridGroupMembers;
    THVMBitBtn* ButtonCancel;
    THVMBitBtn* ButtonBack;
    THVMBitBtn* ButtonNext;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    struct Lists;
    struct Call;
    using Start = std::function<bool(Call&, std::function<void()>, std::function<void()>)>;

    // Starts one service call with storage of its own; false when the service was busy.
    bool call(const Start& start, std::function<void(Call&)> onSuccess, std::function<void()> onFailure);

    void createControls();
    void showPage(int p);
    void resetSelection(bool reload);
    void loadSpecialists();
    bool searchUsers(std::function<void()> then, std::function<void()> onFailure);
    bool searchGroups(std::function<void()> then, std::function<void()> onFailure);
    void loadUserAssessments();
    void loadGroupMembers();
    void prepareSelectedAssessment();
    void afterPreparation();
    void chainFailed();
    void callFailed();
    void showWait();
    void closeWait();
    void fillUsersGrid();
    void fillGroupsGrid();
    void fillAssessmentsGrid();
    void fillGroupMembersGrid();
    void ButtonNextClick();
    void ButtonBackClick();
    void ButtonCancelClick();
    void ButtonSearchClick();
    void ButtonSearchGroupsClick();
    void AdvStringGridUsersCheckBoxClick(int col, int row, bool checked);
    void AdvStringGridGroupsCheckBoxClick(int col, int row, bool checked);
    void AdvStringGridAssessmentsCheckBoxClick(int col, int row, bool checked);
    void AdvStringGridGroupMembersCheckBoxClick(int col, int row, bool checked);
    void informationBox(const char* textId);
    QString specialistName(const std::optional<std::int64_t>& id) const;
    const Assessment* assessmentOfRow(vcl::StringGrid& grid, int row) const;

    PreparationServices* services_;
    TFormDevicePreparation* preparation_ = nullptr;
    TFormProjectGroupPreparation* groupContinuation_ = nullptr;
    DBApi* options_ = nullptr;
    std::unique_ptr<Lists> lists_;
    ReplyGuard replies_;
    bool calling_ = false;
    bool waitShown_ = false;
};

// The program's one instance.
extern TFormPrepareDevices* FormPrepareDevices;
