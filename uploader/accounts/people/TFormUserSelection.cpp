#include "accounts/people/TFormUserSelection.h"

#include "accounts/FormTexts.h"
#include "accounts/people/TFormAddHealthUser.h"
#include "accounts/people/ThreadedPeopleServices.h"
#include "platform/vcl/Cursor.h"
#include "platform/vcl/Design.h"
#include "platform/vcl/StringGrid.h"
#include "platform/vcl/TInteger.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/texts/TLocalizationHandler.h"

#include <QLineEdit>

TFormUserSelection* FormUserSelection = nullptr;

namespace {

enum Column : int { SelectColumn, NameColumn, PersonIdColumn, UserNameColumn, EmailColumn, ColumnCount };

constexpr int columnWidths[ColumnCount] = {51, 100, 100, 100, 214};
const char* const headerIds[ColumnCount] = {"form_search_user_text11", "form_multi_user_upload_text5",
                                            "form_fitness_test_text4", "form_search_user_text5",
                                            "form_search_user_text6"};
constexpr int columnPadding = 4;

QLineEdit* searchField(QWidget* box, int column, const char* labelId, const char* name) {
    const int left = 12 + column * 150;
    vcl::create<THVMLabel>(box, "", QRect(left, 44, 140, 17), QString::fromLatin1(labelId));
    return vcl::create<QLineEdit>(box, name, {left, 62, 140, 22});
}

} // namespace

TFormUserSelection::TFormUserSelection(QWidget* owner) : vcl::Form(owner), search_(*this) {
    setObjectName(QStringLiteral("FormUserSelection"));
    setClientSize(894, 385);
    createControls();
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
    AdvStringGridUsers->OnCanEditCell = [](int col, int) { return col == SelectColumn; };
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
    environment_ = std::move(environment);
    search_.setServices(environment_.services);
}

void TFormUserSelection::FormShow() {
    setWindowTitle(localizedText("form_search_user_text12"));
    refreshCaptions(this);
    for (int col = 0; col < ColumnCount; ++col)
        AdvStringGridUsers->setCell(col, 0, localizedText(headerIds[col]));
    // Without an identifier of its own, so a caption refresh empties it: written at every show.
    ButtonAddUser->setText(localizedText("form_search_user_text16") + QStringLiteral("..."));
    result = 2;
    centerOnScreen();
    if (!resetOnShow)
        return;
    TCommon::uncheckGridCheckBoxes(AdvStringGridUsers);
    ButtonAddUser->setVisible(!hideAddPerson);
    clearSearchFieldsAndResults();
    EditFirstname->setFocus();
    ButtonSearchClick();
}

void TFormUserSelection::FormClose() {
    // A search still running answers nobody.
    if (search_.searching())
        search_.clear();
}

void TFormUserSelection::clearSearchFieldsAndResults() {
    TCommon::clearGrid(AdvStringGridUsers);
    for (QLineEdit* edit : {EditFirstname, EditLastname, EditUsername, EditEmail})
        edit->clear();
    search_.clear();
}

void TFormUserSelection::ButtonSearchClick() {
    TCommon::clearGrid(AdvStringGridUsers);
    search_.search({EditFirstname->text(), EditLastname->text(), EditUsername->text(), EditEmail->text()});
}

void TFormUserSelection::setSearching(bool searching) {
    vcl::setScreenCursor(searching ? Qt::WaitCursor : Qt::ArrowCursor);
    ButtonSearch->setEnabled(!searching);
    ButtonAddUser->setEnabled(!searching);
}

void TFormUserSelection::showUsers(const std::vector<User*>& users) {
    fillAdvStringGridUsers(users);
}

void TFormUserSelection::showSearchFailed() {
    showMessageBox(QStringLiteral("form_main_message_web_service_error"),
                   QStringLiteral("form_main_message_title"), DialogIcon::Error, true);
}

void TFormUserSelection::fillAdvStringGridUsers(const std::vector<User*>& users) {
    vcl::StringGrid& grid = *AdvStringGridUsers;
    grid.beginUpdate();
    TCommon::clearGrid(&grid);
    if (!users.empty())
        grid.setRowCount(static_cast<int>(users.size()) + 1);
    for (std::size_t k = 0; k < users.size(); ++k) {
        const int row = static_cast<int>(k) + 1;
        const PersonRow texts = personRow(*users[k], environment_.displayName);
        grid.addCheckBox(SelectColumn, row, false);
        grid.setObject(SelectColumn, row, std::make_unique<TInteger>(static_cast<std::int64_t>(k)));
        grid.setCell(NameColumn, row, texts.name);
        grid.setCell(PersonIdColumn, row, texts.personId);
        grid.setCell(UserNameColumn, row, texts.userName);
        grid.setCell(EmailColumn, row, texts.email);
    }
    for (int row = 1; row < grid.rowCount(); ++row)
        grid.setCellAlignment(SelectColumn, row, Qt::AlignCenter);
    grid.autoSizeColumns(true, columnPadding);
    grid.sortByColumn(NameColumn);
    grid.endUpdate();
}

void TFormUserSelection::AdvStringGridUsersCheckBoxClick(int, int row, bool checked) {
    vcl::StringGrid& grid = *AdvStringGridUsers;
    for (int r = 1; r < grid.rowCount(); ++r) {
        if (grid.hasCheckBox(SelectColumn, r))
            grid.setChecked(SelectColumn, r, false);
    }
    const TInteger* index = grid.object<TInteger>(SelectColumn, row);
    if (!checked || !index || index->value < 0) {
        search_.select(std::nullopt);
        return;
    }
    search_.select(static_cast<std::size_t>(index->value));
    grid.setChecked(SelectColumn, row, true);
}

void TFormUserSelection::ButtonOKClick() {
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
    TFormAddHealthUser* dialog = environment_.addPerson ? environment_.addPerson : FormAddHealthUser;
    if (!dialog)
        return;
    dialog->showModal();
    if (dialog->result != 1)
        return;
    search_.addCreated(dialog->user());
    result = 1;
    close();
}

void TFormUserSelection::showMessage(const QString& textId) {
    showMessageBox(localizedText(textId), windowTitle(), DialogIcon::Information, false);
}
