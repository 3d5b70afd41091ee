#pragma once

#include "accounts/people/PersonRow.h"
#include "accounts/people/UserSearch.h"
#include "platform/vcl/Form.h"
#include "shell/common/HVMDebug.h"

#include <functional>

class QLineEdit;
class THVMBitBtn;
class THVMButton;
class THVMGroupBox;
class THVMLabel;
class TFormAddHealthUser;
namespace vcl {
class StringGrid;
}

// The modal dialog in which the user finds a person on the analysis service and ticks one, or
// creates a new one. The caller sets hideAddPerson and resetOnShow, shows it and reads result (1:
// a person was chosen or added); getUserById(selectedUserId) then gives the person, which stays
// owned by the dialog until its next search or reset.
class TFormUserSelection : public vcl::Form, private UserSearch::View {
    Q_OBJECT

public:
    struct Environment {
        PeopleServices* services = nullptr;
        DisplayNameRule displayName;
        // The add-person dialog; null: the program's one.
        TFormAddHealthUser* addPerson = nullptr;
    };

    // Over the program's service front, without a display-name rule until one is set.
    explicit TFormUserSelection(QWidget* owner = nullptr);

    void setEnvironment(Environment environment);

    bool hideAddPerson = false;
    bool resetOnShow = true;
    int result = 2;

    std::int64_t selectedUserId() const { return search_.selectedUserId(); }
    User* getUserById(std::int64_t id) const;
    const std::vector<User*>& users() const { return search_.users(); }
    // A search runs, or the list of the last one is still being filled in.
    bool searching() const { return search_.searching() || filling(); }
    bool filling() const { return fillNext_ < fillOrder_.size(); }
    // Entry and exit lines of the dialog's steps; disabled unless the build or a test enables it.
    HVMDebug& traceLog() { return debug_; }

    THVMGroupBox* GroupBoxSearch;
    THVMLabel* LabelSearchInstruction;
    QLineEdit* EditFirstname;
    QLineEdit* EditLastname;
    QLineEdit* EditUsername;
    QLineEdit* EditEmail;
    THVMButton* ButtonSearch;
    THVMBitBtn* ButtonAddUser;
    THVMGroupBox* GroupBoxUsers;
    THVMLabel* LabelUsersInstruction;
    vcl::StringGrid* AdvStringGridUsers;
    THVMBitBtn* ButtonOK;
    THVMBitBtn* ButtonCancel;

protected:
    void FormShow() override;
    // The program's end chooses no one, whatever a previous show chose.
    void FormEnded() override { result = 2; }
    void FormClose() override;

private:
    void createControls();
    void ButtonSearchClick();
    void ButtonAddUserClick();
    void ButtonOKClick();
    void ButtonCancelClick();
    void AdvStringGridUsersCheckBoxClick(int col, int row, bool checked);
    void clearSearchFieldsAndResults();
    void fillAdvStringGridUsers(const std::vector<User*>& users);
    void fillNextRows();
    void cancelFill();
    void showMessage(const QString& textId);

    void setSearching(bool searching) override;
    void showUsers(const std::vector<User*>& users) override;
    void showSearchFailed() override;

    Environment environment_;
    HVMDebug debug_;
    UserSearch search_;
    // A long list goes into the grid a part per turn of the event loop, already in name order, so
    // the dialog keeps answering; a new search or a close drops the parts still to come.
    std::vector<PersonRow> fillRows_;
    std::vector<std::size_t> fillOrder_;
    std::size_t fillNext_ = 0;
    unsigned fillGeneration_ = 0;
};

// The program's one instance.
extern TFormUserSelection* FormUserSelection;

// The program's dialog shown with a fresh search, with or without its add-person button: the
// person chosen, owned by the dialog, or null when none was chosen.
const User* chooseInProgramUserSelection(bool hideAddPerson);
