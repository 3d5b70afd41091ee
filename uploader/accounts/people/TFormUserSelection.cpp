/*
 * Runs a person search, lists the hits in a sortable grid and keeps the one ticked row in step
 * with the selection held by the search object. A search empties the grid first; its outcome comes
 * back through the View overrides, which either fill the grid or show the service error. The grid
 * is filled in parts over several turns of the event loop, and a generation number makes parts of
 * an abandoned fill do nothing. Grid rows and the search's list are ordered differently, so each
 * row carries its list index. The dialog ends with result 1 after a confirmed selection or a newly
 * created person, otherwise with 2.
 */
#include "accounts/people/TFormUserSelection.h"

#include "accounts/FormTexts.h"
#include "accounts/people/TFormAddHealthUser.h"
#include "accounts/people/ThreadedPeopleServices.h"
#include "platform/vcl/Cursor.h"
#include "platform/vcl/Design.h"
#include "platform/vcl/StringGrid.h"
#include "platform/vcl/TInteger.h"
#include "platform/vcl/UiThread.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/texts/TLocalizationHandler.h"
#include "webservice/failuretext/ServiceErrorBox.h"

#include <QLineEdit>
#include <algorithm>

TFormUserSelection* FormUserSelection = nullptr;

namespace {

// The order here is also the order of columnWidths and headerIds; a new column needs an entry at
// the same place in both.
enum Column : int { SelectColumn, NameColumn, PersonIdColumn, UserNameColumn, EmailColumn, ColumnCount };

constexpr int columnWidths[ColumnCount] = {51, 100, 100, 100, 214};
const char* const headerIds[ColumnCount] = {"form_search_user_text11", "form_multi_user_upload_text5",
                                            "form_fitness_test_text4", "form_search_user_text5",
                                            "form_search_user_text6"};
constexpr int columnPadding = 4;
// Rows filled in per turn of the event loop: a turn stays well under what a user notices.
constexpr std::size_t rowsPerTurn = 250;

// The class name in the trace log's entry and exit lines.
constexpr const char* traceName = "TFormUserSelection";

QLineEdit* searchField(QWidget* box, int column, const char* labelId, const char* name) {
    // Fields are 140 wide with a gap of 10: column 0 starts at 12 and column 3 at 462, ending at
    // 602, just before the search button at 612.
    const int left = 12 + column * 150;
    vcl::create<THVMLabel>(box, "", QRect(left, 44, 140, 17), QString::fromLatin1(labelId));
    return vcl::create<QLineEdit>(box, name, {left, 62, 140, 22});
}

} // namespace

TFormUserSelection::TFormUserSelection(QWidget* owner) : vcl::Form(owner), search_(*this) {
    setObjectName(QStringLiteral("FormUserSelection"));
    setClientSize(894, 385);
    createControls();
    // Empty display-name rule and null dialog: ButtonAddUserClick then falls back to the program's
    // add-person dialog.
    setEnvironment({&ThreadedPeopleServices::global(), {}, nullptr});
}

void TFormUserSelection::createControls() {
    GroupBoxSearch = vcl::create<THVMGroupBox>(this, "GroupBoxSearch", {8, 8, 878, 100},
                                               QStringLiteral("form_search_user_text1"));
    LabelSearchInstruction =
        vcl::create<THVMLabel>(GroupBoxSearch, "LabelSearchInstruction", {12, 22, 600, 17},
                               QStringLiteral("form_search_user_text2"));
    EditFirstname = searchField(GroupBoxSearch, 0, "form_search_user_text3", "EditFirstname");
    EditLastname = searchField(GroupBoxSearch, 1, "form_search_user_text4", "EditLastname");
    EditUsername = searchField(GroupBoxSearch, 2, "form_search_user_text5", "EditUsername");
    EditEmail = searchField(GroupBoxSearch, 3, "form_search_user_text6", "EditEmail");
    ButtonSearch = vcl::create<THVMButton>(GroupBoxSearch, "ButtonSearch", {612, 60, 90, 25},
                                           QStringLiteral("form_search_user_text7"));
    ButtonSearch->setDefault(true);
    ButtonSearch->OnClick = [this](QObject*) { ButtonSearchClick(); };
    ButtonAddUser = vcl::create<THVMBitBtn>(GroupBoxSearch, "ButtonAddUser", {716, 60, 150, 25});
    ButtonAddUser->OnClick = [this](QObject*) { ButtonAddUserClick(); };

    GroupBoxUsers = vcl::create<THVMGroupBox>(this, "GroupBoxUsers", {8, 114, 878, 232},
                                              QStringLiteral("form_search_user_text9"));
    LabelUsersInstruction = vcl::create<THVMLabel>(GroupBoxUsers, "LabelUsersInstruction", {12, 22, 600, 17},
                                                   QStringLiteral("form_search_user_text10"));
    AdvStringGridUsers =
        vcl::create<vcl::StringGrid>(GroupBoxUsers, "AdvStringGridUsers", {12, 44, 854, 176});
    AdvStringGridUsers->setColCount(ColumnCount);
    for (int col = 0; col < ColumnCount; ++col) {
        AdvStringGridUsers->setColWidth(col, columnWidths[col]);
        AdvStringGridUsers->setSortStyle(col, vcl::SortStyle::AlphaNumericNoCase);
    }
    AdvStringGridUsers->setEditing(true);
    AdvStringGridUsers->setSortOnHeaderClick(true);
    // Editing is switched on for the whole grid, so this confines it to the tick column and keeps
    // the person data read-only.
    AdvStringGridUsers->OnCanEditCell = [this](int col, int) {
        const HVMTrace trace(debug_, traceName, "AdvStringGridUsersCanEditCell");
        return col == SelectColumn;
    };
    AdvStringGridUsers->OnCheckBoxClick = [this](int col, int row, bool checked) {
        AdvStringGridUsersCheckBoxClick(col, row, checked);
    };

    ButtonOK = vcl::create<THVMBitBtn>(this, "ButtonOK", {730, 352, 75, 25}, QStringLiteral("gen_button_ok"));
    ButtonOK->OnClick = [this](QObject*) { ButtonOKClick(); };
    ButtonCancel = vcl::create<THVMBitBtn>(this, "ButtonCancel", {811, 352, 75, 25},
                                           QStringLiteral("gen_button_cancel"));
    ButtonCancel->OnClick = [this](QObject*) { ButtonCancelClick(); };
    setCancelButton(ButtonCancel);
}

void TFormUserSelection::setEnvironment(Environment environment) {
    // The search object gets the same services, so that showSearchFailed reads the last failure
    // from the services the search ran on. They must not be null by then.
    environment_ = std::move(environment);
    search_.setServices(environment_.services);
}

void TFormUserSelection::FormShow() {
    const HVMTrace trace(debug_, traceName, "FormShow");
    setWindowTitle(localizedText("form_search_user_text12"));
    refreshCaptions(this);
    for (int col = 0; col < ColumnCount; ++col)
        AdvStringGridUsers->setCell(col, 0, localizedText(headerIds[col]));
    // Without an identifier of its own, so a caption refresh empties it: written at every show.
    ButtonAddUser->setText(localizedText("form_search_user_text16") + QStringLiteral("..."));
    // Set before the early return below, so that a show which keeps the old list still can't
    // report an earlier choice as a new one.
    result = 2;
    centerOnScreen();
    if (!resetOnShow)
        return;
    TCommon::uncheckGridCheckBoxes(AdvStringGridUsers);
    ButtonAddUser->setVisible(!hideAddPerson);
    clearSearchFieldsAndResults();
    EditFirstname->setFocus();
    // The fields have just been emptied, so a fresh show starts with a search on four empty texts.
    ButtonSearchClick();
}

// Only a running search is cleared. After a finished one the list and the selection stay, because
// the caller fetches the chosen person after the dialog has closed.
void TFormUserSelection::FormClose() {
    cancelFill();
    // A search still running answers nobody.
    if (search_.searching())
        search_.clear();
}

void TFormUserSelection::clearSearchFieldsAndResults() {
    const HVMTrace trace(debug_, traceName, "clearSearchFieldsAndResults");
    cancelFill();
    TCommon::clearGrid(AdvStringGridUsers);
    for (QLineEdit* edit : {EditFirstname, EditLastname, EditUsername, EditEmail})
        edit->clear();
    search_.clear();
}

void TFormUserSelection::ButtonSearchClick() {
    const HVMTrace trace(debug_, traceName, "ButtonSearchClick");
    // Must come before the grid is cleared: a part still waiting from the previous list would
    // otherwise add its rows to the emptied grid.
    cancelFill();
    TCommon::clearGrid(AdvStringGridUsers);
    search_.search({EditFirstname->text(), EditLastname->text(), EditUsername->text(), EditEmail->text()});
}

// Called by the search object. With both buttons disabled, the user can't start a second search or
// add a person while one is running.
void TFormUserSelection::setSearching(bool searching) {
    vcl::setScreenCursor(searching ? Qt::WaitCursor : Qt::ArrowCursor);
    ButtonSearch->setEnabled(!searching);
    ButtonAddUser->setEnabled(!searching);
}

// The log names the search's two endings as the dialog's continuations of the call.
void TFormUserSelection::showUsers(const std::vector<User*>& users) {
    const HVMTrace trace(debug_, traceName, "getUsersSucceed");
    fillAdvStringGridUsers(users);
}

void TFormUserSelection::showSearchFailed() {
    const HVMTrace trace(debug_, traceName, "getUsersFailed");
    showWebServiceErrorBox(environment_.services->lastFailure());
}

void TFormUserSelection::fillAdvStringGridUsers(const std::vector<User*>& users) {
    const HVMTrace trace(debug_, traceName, "fillAdvStringGridUsers");
    cancelFill();
    TCommon::clearGrid(AdvStringGridUsers);
    // The row texts are prepared for the whole list at once, so the later turns read only
    // fillRows_ and no longer need the User objects.
    fillRows_.reserve(users.size());
    for (const User* user : users)
        fillRows_.push_back(personRow(*user, environment_.displayName));
    // Holds list indexes in name order: with {2, 0, 1} the first grid row shows the third person
    // of the list.
    fillOrder_ = orderByName(fillRows_);
    fillNextRows();
}

// Adds the next part and, if rows remain, posts itself for another turn. A list of 600 takes three
// turns, ending at 250, 500 and 600. The first turn runs directly from fillAdvStringGridUsers. An
// empty list goes straight through to the sort and the cleanup.
void TFormUserSelection::fillNextRows() {
    vcl::StringGrid& grid = *AdvStringGridUsers;
    const std::size_t first = fillNext_;
    const std::size_t end = std::min(first + rowsPerTurn, fillOrder_.size());
    grid.beginUpdate();
    // One more than the rows filled, as row 0 holds the headers: 251 after the first full part.
    // With no hits the row count stays as clearGrid left it.
    if (end > 0)
        grid.setRowCount(static_cast<int>(end) + 1);
    for (std::size_t k = first; k < end; ++k) {
        const int row = static_cast<int>(k) + 1;
        const std::size_t listIndex = fillOrder_[k];
        const PersonRow& texts = fillRows_[listIndex];
        grid.addCheckBox(SelectColumn, row, false);
        // The index into the search's list, not the grid row. It belongs to the row's tick cell,
        // so the selection depends on it staying with its person when the user sorts.
        grid.setObject(SelectColumn, row, std::make_unique<TInteger>(static_cast<std::int64_t>(listIndex)));
        grid.setCell(NameColumn, row, texts.name);
        grid.setCell(PersonIdColumn, row, texts.personId);
        grid.setCell(UserNameColumn, row, texts.userName);
        grid.setCell(EmailColumn, row, texts.email);
        grid.setCellAlignment(SelectColumn, row, Qt::AlignCenter);
    }
    // The first part sizes the columns; later parts pass only their own rows, such as 251 up to
    // the bound 501 for the second, so earlier rows aren't measured again.
    if (first == 0)
        grid.autoSizeColumns(true, columnPadding);
    else
        grid.widenColumnsToFit(static_cast<int>(first) + 1, static_cast<int>(end) + 1, columnPadding);
    fillNext_ = end;
    if (end < fillOrder_.size()) {
        grid.endUpdate();
        // The generation is captured by value. If cancelFill runs before this turn comes, the
        // numbers differ and the call ends without touching the grid.
        vcl::postToUiThread(
            [this, generation = fillGeneration_] {
                if (generation == fillGeneration_)
                    fillNextRows();
            },
            this);
        return;
    }
    // The rows stand in name order already; this sets the grid's sort state (and re-sorts if the
    // user sorted by another column meanwhile).
    grid.sortByColumn(NameColumn);
    grid.endUpdate();
    // Releases the row texts and makes filling() false, which together with the search's own state
    // ends searching().
    cancelFill();
}

void TFormUserSelection::cancelFill() {
    // Invalidates a turn already posted, which can't be taken back. Emptying the lists alone
    // wouldn't do: a new fill could have filled them again, and the old turn would then run beside
    // the new one.
    ++fillGeneration_;
    fillRows_.clear();
    fillOrder_.clear();
    fillNext_ = 0;
}

void TFormUserSelection::AdvStringGridUsersCheckBoxClick(int, int row, bool checked) {
    const HVMTrace trace(debug_, traceName, "AdvStringGridUsersCheckBoxClick");
    vcl::StringGrid& grid = *AdvStringGridUsers;
    // Unticks every row, the clicked one included, so that at most one tick remains; the clicked
    // row is ticked again at the end if it was accepted. Starts at 1 to skip the headers.
    for (int r = 1; r < grid.rowCount(); ++r) {
        if (grid.hasCheckBox(SelectColumn, r))
            grid.setChecked(SelectColumn, r, false);
    }
    const TInteger* index = grid.object<TInteger>(SelectColumn, row);
    // Unticking the chosen row, or clicking a row without a list index, leaves nobody selected.
    if (!checked || !index || index->value < 0) {
        search_.select(std::nullopt);
        return;
    }
    search_.select(static_cast<std::size_t>(index->value));
    grid.setChecked(SelectColumn, row, true);
}

User* TFormUserSelection::getUserById(std::int64_t id) const {
    const HVMTrace trace(debug_, traceName, "getUserById");
    return search_.getUserById(id);
}

void TFormUserSelection::ButtonOKClick() {
    // An id of 0 stands for no selection; the dialog then stays open with a message.
    if (search_.selectedUserId() == 0) {
        showMessage(QStringLiteral("form_search_user_text13"));
        return;
    }
    result = 1;
    close();
}

void TFormUserSelection::ButtonCancelClick() {
    close();
}

void TFormUserSelection::ButtonAddUserClick() {
    // A dialog set in the environment takes precedence over the program's one; with neither, the
    // click does nothing.
    TFormAddHealthUser* dialog = environment_.addPerson ? environment_.addPerson : FormAddHealthUser;
    if (!dialog)
        return;
    dialog->showModal();
    if (dialog->result != 1)
        return;
    // The new person goes into the search object before closing, since callers look up
    // selectedUserId() there once result is 1. No tick or OK is needed on this path.
    search_.addCreated(dialog->user());
    result = 1;
    close();
}

void TFormUserSelection::showMessage(const QString& textId) {
    // Text and title are already localized here, hence the false at the end;
    // TFormProjectGroupPreparation passes identifiers with true.
    showMessageBox(localizedText(textId), windowTitle(), DialogIcon::Information, false);
}

const User* chooseInProgramUserSelection(bool hideAddPerson) {
    if (!FormUserSelection)
        return nullptr;
    // Set at each call, because the instance is shared and another caller may have changed either
    // flag.
    FormUserSelection->resetOnShow = true;
    FormUserSelection->hideAddPerson = hideAddPerson;
    FormUserSelection->showModal();
    if (FormUserSelection->result != 1)
        return nullptr;
    return FormUserSelection->getUserById(FormUserSelection->selectedUserId());
}
