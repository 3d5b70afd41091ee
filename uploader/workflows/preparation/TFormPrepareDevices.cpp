/*
 * Runs the window in which the user picks one assessment to prepare a recorder for, either through
 * a person or through a project group. Showing the window starts a chain of service calls
 * (specialists, then users, then groups) whose records land in lists_ and from there in the grids.
 * A tick stores the chosen id or group, and Next loads that choice's assessments and moves to the
 * matching page. With an assessment chosen, the window either opens the preparation window itself
 * or, in multi mode, closes with result 1 so that its opener can read the selection fields. Rows
 * carry record ids rather than list positions because the grids are sorted, and selectedGroup
 * points into lists_, so it has to be nulled before the groups are freed.
 */
#include "workflows/preparation/TFormPrepareDevices.h"

#include "accounts/FormTexts.h"
#include "accounts/people/PersonRow.h"
#include "accounts/people/TFormProjectGroupPreparation.h"
#include "platform/core/DateTime.h"
#include "platform/vcl/Design.h"
#include "platform/vcl/PageControl.h"
#include "platform/vcl/StringGrid.h"
#include "platform/vcl/TInteger.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/controls/TFormProgress.h"
#include "shell/options/DBApi.h"
#include "shell/texts/TLocalizationHandler.h"
#include "webservice/ServerRecords.h"
#include "webservice/failuretext/ServiceErrorBox.h"
#include "workflows/association/AssessmentStatus.h"
#include "workflows/association/GridColumns.h"
#include "workflows/association/UserDisplayName.h"
#include "workflows/preparation/ChooserRules.h"
#include "workflows/preparation/TFormDevicePreparation.h"
#include "workflows/preparation/ThreadedPreparationServices.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QTimer>

TFormPrepareDevices* FormPrepareDevices = nullptr;

// Named, not anonymous: the window's own structs hold these lists.
namespace preparedevices {

// Records the service allocates into a list; the list deletes them.
template <class T> struct Owned {
    // Copying is ruled out because two lists holding the same pointers would delete each record
    // twice.
    Owned() = default;
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { clear(); }
    void clear() {
        for (T* item : items)
            delete item;
        items.clear();
    }
    // Frees the records held so far, then swaps the other list's records in. The other list ends
    // up empty, so its destructor has nothing left to delete. Pointers to the old records are dead
    // once this returns.
    void take(Owned& other) {
        clear();
        items.swap(other.items);
    }
    std::vector<T*> items;
};

} // namespace preparedevices

namespace {

// Text id rather than text: FormShow localizes it for the window title, while the message boxes
// and the progress window are given the id itself.
const QString prepareDevicesTitle = QStringLiteral("form_prepare_devices_text1");
constexpr int panelWidth = 826, panelHeight = 387;
constexpr int boxWidth = 818, boxHeight = 378;

QString dateText(TDateTime value) {
    return value.toDisplayDateText();
}

// Places a label with its edit field below it, in slots 150 wide of which the field takes 140.
// Column 3 starts at 12 + 3 * 150 = 462 and ends at 602, just short of the search button at 612.
QLineEdit* searchField(QWidget* box, int column, const char* labelId, const char* name) {
    const int left = 12 + column * 150;
    vcl::create<THVMLabel>(box, "", QRect(left, 20, 140, 17), QString::fromLatin1(labelId));
    return vcl::create<QLineEdit>(box, name, {left, 38, 140, 22});
}

// The number of widths sets the number of columns, so a width list must have one entry for each
// column that the fill methods and the headers in FormShow write.
vcl::StringGrid* grid(QWidget* parent, const char* name, const QRect& place, const std::vector<int>& widths) {
    auto* g = vcl::create<vcl::StringGrid>(parent, name, place);
    g->setColCount(int(widths.size()));
    for (int col = 0; col < int(widths.size()); ++col) {
        g->setColWidth(col, widths[std::size_t(col)]);
        g->setSortStyle(col, vcl::SortStyle::AlphaNumericNoCase);
    }
    g->setEditing(true);
    // Editing is switched on so that the check boxes can be clicked; this handler keeps every cell
    // without a check box read-only.
    g->OnCanEditCell = [g](int col, int row) { return g->hasCheckBox(col, row); };
    return g;
}

const std::vector<int> userWidths = {60, 120, 320, 250};
const std::vector<int> groupWidths = {60, 500, 190};
const std::vector<int> assessmentWidths = {60, 120, 120, 240, 240};
const std::vector<int> memberWidths = {60, 450, 250};

// Fills a grid with one row per record, the spare row removed when one was added, and sorts it.
template <class T, class FillRow>
void refill(vcl::StringGrid& g, const std::vector<T*>& records, FillRow fillRow, int sortColumn,
            const std::vector<int>& widths) {
    // Row 0 is the header and row 1 is taken to exist after clearing. Each accepted record fills
    // the current row and adds an empty one for the next, so three records fill rows 1 to 3 and
    // leave row 4 spare, which is removed. With no accepted record, row is still 1 and the empty
    // row stays.
    g.beginUpdate();
    TCommon::clearGrid(&g);
    int row = 1;
    for (T* record : records) {
        // A record that fillRow rejects leaves row where it is, so the next record uses the same
        // row and no gap appears.
        if (!fillRow(row, *record))
            continue;
        g.setCellAlignment(0, row, Qt::AlignCenter);
        g.addRow();
        ++row;
    }
    if (row > 1)
        g.removeRow(g.rowCount() - 1);
    // Sorting comes after the spare row is gone, so that no empty row gets sorted in among the
    // records. From here on a row number says nothing about a record's place in its list.
    g.sortByColumn(sortColumn);
    fitColumns(g, widths);
    g.endUpdate();
}

// Starts below the header and skips rows without a check box, such as the empty row that refill
// leaves in a grid without records.
void untickAll(vcl::StringGrid& g) {
    for (int r = 1; r < g.rowCount(); ++r)
        if (g.hasCheckBox(0, r))
            g.setChecked(0, r, false);
}

// Reads the id that the fill methods attach to column 0, which identifies the record behind a row
// after sorting. A row with no object gives 0, which the selection fields use for "nothing
// chosen".
std::int64_t rowId(const vcl::StringGrid& g, int row) {
    const TInteger* id = g.object<TInteger>(0, row);
    return id ? id->value : 0;
}

} // namespace

// Records behind the grids, kept from one call to the next. The assessments list serves both the
// assessments page and the group members page, so loading either one replaces the other's records.
// The specialists are shown in no grid; they are looked up for the author and assistant names.
struct TFormPrepareDevices::Lists {
    preparedevices::Owned<User> specialists;
    preparedevices::Owned<User> users;
    preparedevices::Owned<Assessment> assessments;
    preparedevices::Owned<GroupAssessment> groups;
};

// What one call reads and writes while it runs.
struct TFormPrepareDevices::Call {
    // These values are handed to the service by address, so they live here with the call rather
    // than on the stack of the method that started it.
    QString firstName, lastName, email, personId;
    bool includeComplete = true;
    std::int64_t userId = 0;
    std::int64_t groupId = 0;
    // The statuses asked for when loading a person's assessments; the group member request passes
    // no status list.
    std::vector<QString> statuses{None, Some};
    preparedevices::Owned<User> users;
    preparedevices::Owned<Assessment> assessments;
    preparedevices::Owned<GroupAssessment> groups;
};

TFormPrepareDevices::TFormPrepareDevices(QWidget* owner)
    : vcl::Form(owner), services_(&ThreadedPreparationServices::global()), lists_(std::make_unique<Lists>()) {
    setObjectName(QStringLiteral("FormPrepareDevices"));
    setClientSize(840, 453);
    createControls();
}

// Defined here, where Lists is a complete type, because the unique_ptr holding it needs that to
// delete it.
TFormPrepareDevices::~TFormPrepareDevices() = default;

// Replaces the windows opened for the preparation and for the question after it. A null pointer
// means that the program's own instance is looked up at the time of use.
void TFormPrepareDevices::setWindows(TFormDevicePreparation* preparation,
                                     TFormProjectGroupPreparation* groupContinuation) {
    preparation_ = preparation;
    groupContinuation_ = groupContinuation;
}

// Builds the three pages on top of each other in the same area; showPage decides which one is
// visible. Cancel, Back and Next are created at 0, 0 because showPage works out their place from
// the window size.
void TFormPrepareDevices::createControls() {
    PanelSelection = vcl::create<QWidget>(this, "PanelSelection", {7, 0, panelWidth, panelHeight});
    LabelSelection = vcl::create<THVMLabel>(PanelSelection, "LabelSelection", {8, 8, 810, 17},
                                            QStringLiteral("form_prepare_devices_text32"));
    PageControl = vcl::create<vcl::PageControl>(PanelSelection, "PageControl", {8, 30, 810, 350});
    TabSheetAssessments = new THVMTabSheet(PageControl, QStringLiteral("form_prepare_devices_text33"));
    TabSheetAssessments->setObjectName(QStringLiteral("TabSheetAssessments"));
    TabSheetProjectGroups = new THVMTabSheet(PageControl, QStringLiteral("form_prepare_devices_text34"));
    TabSheetProjectGroups->setObjectName(QStringLiteral("TabSheetProjectGroups"));

    GroupBoxSearch = vcl::create<THVMGroupBox>(TabSheetAssessments, "GroupBoxSearch", {8, 8, 786, 72},
                                               QStringLiteral("form_search_user_text1"));
    EditFirstname = searchField(GroupBoxSearch, 0, "form_search_user_text3", "EditFirstname");
    EditLastname = searchField(GroupBoxSearch, 1, "form_search_user_text4", "EditLastname");
    EditPersonId = searchField(GroupBoxSearch, 2, "form_fitness_test_text4", "EditPersonId");
    EditEmail = searchField(GroupBoxSearch, 3, "form_search_user_text6", "EditEmail");
    ButtonSearch = vcl::create<THVMButton>(GroupBoxSearch, "ButtonSearch", {612, 36, 90, 25},
                                           QStringLiteral("form_search_user_text7"));
    ButtonSearch->setDefault(true);
    ButtonSearch->OnClick = [this](QObject*) { ButtonSearchClick(); };
    GroupBoxUsers = vcl::create<THVMGroupBox>(TabSheetAssessments, "GroupBoxUsers", {8, 86, 786, 228},
                                              QStringLiteral("form_search_user_text9"));
    AdvStringGridUsers = grid(GroupBoxUsers, "AdvStringGridUsers", {10, 20, 766, 198}, userWidths);
    AdvStringGridUsers->OnCheckBoxClick = [this](int col, int row, bool checked) {
        AdvStringGridUsersCheckBoxClick(col, row, checked);
    };

    GroupBoxSearchGroups =
        vcl::create<THVMGroupBox>(TabSheetProjectGroups, "GroupBoxSearchGroups", {8, 8, 786, 72},
                                  QStringLiteral("form_search_user_text1"));
    vcl::create<THVMLabel>(GroupBoxSearchGroups, "", QRect(12, 20, 200, 17),
                           QStringLiteral("form_prepare_devices_text38"));
    EditName = vcl::create<QLineEdit>(GroupBoxSearchGroups, "EditName", {12, 38, 200, 22});
    CheckBoxNone = vcl::create<THVMCheckBox>(GroupBoxSearchGroups, "CheckBoxNone", {230, 40, 130, 17},
                                             QStringLiteral("assessment_status_none"));
    CheckBoxNone->setChecked(true);
    CheckBoxSome = vcl::create<THVMCheckBox>(GroupBoxSearchGroups, "CheckBoxSome", {366, 40, 130, 17},
                                             QStringLiteral("assessment_status_some"));
    CheckBoxSome->setChecked(true);
    CheckBoxAll = vcl::create<THVMCheckBox>(GroupBoxSearchGroups, "CheckBoxAll", {502, 40, 110, 17},
                                            QStringLiteral("assessment_status_all"));
    ButtonSearchGroups = vcl::create<THVMButton>(GroupBoxSearchGroups, "ButtonSearchGroups",
                                                 {640, 36, 90, 25}, QStringLiteral("form_search_user_text7"));
    ButtonSearchGroups->OnClick = [this](QObject*) { ButtonSearchGroupsClick(); };
    GroupBoxGroups = vcl::create<THVMGroupBox>(TabSheetProjectGroups, "GroupBoxGroups", {8, 86, 786, 228},
                                               QStringLiteral("form_prepare_devices_text34"));
    AdvStringGridGroups = grid(GroupBoxGroups, "AdvStringGridGroups", {10, 20, 766, 198}, groupWidths);
    AdvStringGridGroups->OnCheckBoxClick = [this](int col, int row, bool checked) {
        AdvStringGridGroupsCheckBoxClick(col, row, checked);
    };

    GroupBoxAssessments = vcl::create<THVMGroupBox>(this, "GroupBoxAssessments", {11, 8, boxWidth, boxHeight},
                                                    QStringLiteral("form_prepare_devices_text9"));
    vcl::create<THVMLabel>(GroupBoxAssessments, "", QRect(12, 22, 790, 17),
                           QStringLiteral("form_prepare_devices_text10"));
    AdvStringGridAssessments =
        grid(GroupBoxAssessments, "AdvStringGridAssessments", {12, 44, 794, 322}, assessmentWidths);
    // Has to follow grid(), which gives each column the text sort. Column 2 holds dates as text,
    // and sorted as text, dates written day first would be ordered by day before month and year.
    AdvStringGridAssessments->setSortStyle(2, vcl::SortStyle::DateTime);
    AdvStringGridAssessments->setDateTimeFormat(displayLocale().dateFormat(QLocale::ShortFormat));
    AdvStringGridAssessments->OnCheckBoxClick = [this](int col, int row, bool checked) {
        AdvStringGridAssessmentsCheckBoxClick(col, row, checked);
    };
    GroupBoxGroupAssessments =
        vcl::create<THVMGroupBox>(this, "GroupBoxGroupAssessments", {11, 8, boxWidth, boxHeight},
                                  QStringLiteral("form_prepare_devices_text69"));
    vcl::create<THVMLabel>(GroupBoxGroupAssessments, "", QRect(12, 22, 790, 17),
                           QStringLiteral("form_prepare_devices_text70"));
    AdvStringGridGroupMembers =
        grid(GroupBoxGroupAssessments, "AdvStringGridGroupMembers", {12, 44, 794, 322}, memberWidths);
    AdvStringGridGroupMembers->OnCheckBoxClick = [this](int col, int row, bool checked) {
        AdvStringGridGroupMembersCheckBoxClick(col, row, checked);
    };

    ButtonCancel =
        vcl::create<THVMBitBtn>(this, "ButtonCancel", {0, 0, 75, 25}, QStringLiteral("gen_button_cancel"));
    ButtonCancel->OnClick = [this](QObject*) { ButtonCancelClick(); };
    setCancelButton(ButtonCancel);
    ButtonBack =
        vcl::create<THVMBitBtn>(this, "ButtonBack", {0, 0, 75, 25}, QStringLiteral("gen_button_previous"));
    ButtonBack->OnClick = [this](QObject*) { ButtonBackClick(); };
    ButtonNext =
        vcl::create<THVMBitBtn>(this, "ButtonNext", {0, 0, 75, 25}, QStringLiteral("gen_button_next"));
    ButtonNext->OnClick = [this](QObject*) { ButtonNextClick(); };
}

// Prepares the window anew on each showing: captions and grid headers are translated again, the
// result is set back, and the lists are reloaded through resetSelection.
void TFormPrepareDevices::FormShow() {
    setWindowTitle(localizedText(prepareDevicesTitle));
    refreshCaptions(this);
    // Stays 2 however the window closes, except when a choice is made in multi mode, where
    // prepareSelectedAssessment sets 1.
    result = 2;
    const char* const userHeaders[] = {"gen_select", "form_fitness_test_text4",
                                       "form_multi_user_upload_text5", "form_search_user_text6"};
    for (int col = 0; col < 4; ++col)
        AdvStringGridUsers->setCell(col, 0, localizedText(userHeaders[col]));
    const char* const groupHeaders[] = {"gen_select", "form_prepare_devices_text38",
                                        "form_prepare_devices_text39"};
    for (int col = 0; col < 3; ++col)
        AdvStringGridGroups->setCell(col, 0, localizedText(groupHeaders[col]));
    const char* const assessmentHeaders[] = {"gen_select", "form_prepare_devices_text3",
                                             "form_prepare_devices_text4", "form_prepare_devices_text5",
                                             "form_prepare_devices_text6"};
    for (int col = 0; col < 5; ++col)
        AdvStringGridAssessments->setCell(col, 0, localizedText(assessmentHeaders[col]));
    const char* const memberHeaders[] = {"gen_select", "form_multi_user_upload_text5",
                                         "form_prepare_devices_text79"};
    for (int col = 0; col < 3; ++col)
        AdvStringGridGroupMembers->setCell(col, 0, localizedText(memberHeaders[col]));
    resetSelection(true);
}

// Drops the pending replies, the records and the grid rows. The chosen ids, the measurement start
// and the person and group names are plain values and are left alone, so an opener in multi mode
// can still read them after the window has closed.
void TFormPrepareDevices::FormClose() {
    replies_.reset();
    calling_ = false;
    closeWait();
    // Points into the groups list, so it is cleared before the next line deletes the records.
    selectedGroup = nullptr;
    lists_ = std::make_unique<Lists>();
    for (vcl::StringGrid* g :
         {AdvStringGridUsers, AdvStringGridGroups, AdvStringGridAssessments, AdvStringGridGroupMembers})
        TCommon::clearGrid(g);
}

// Shows one page and lays the window out around it. Cancel belongs to the selection page and Back
// to the other two; they share one place, so exactly one of them is visible.
void TFormPrepareDevices::showPage(int p) {
    page = p;
    PanelSelection->setVisible(p == SelectionPage);
    GroupBoxAssessments->setVisible(p == AssessmentsPage);
    GroupBoxGroupAssessments->setVisible(p == GroupMembersPage);
    ButtonCancel->setVisible(p == SelectionPage);
    ButtonBack->setVisible(p != SelectionPage);
    // Both branches give 840 by 453 with the present constants: 826 + 14 by 387 + 66, and 818 + 22
    // by 378 + 75. A change to one page's size needs its margin adjusted if the window is not to
    // jump between pages.
    if (p == SelectionPage)
        setClientSize(panelWidth + 14, panelHeight + 66);
    else
        setClientSize(boxWidth + 22, boxHeight + 75);
    centerOnScreen();
    // The buttons sit 4 to either side of the middle. At 840 by 453 with buttons of 75 by 25,
    // Cancel and Back start at 420 - 75 - 4 = 341, Next at 424, and all of them at height 412.
    const int half = clientWidth() / 2;
    const int top = clientHeight() - ButtonNext->height() - 16;
    ButtonCancel->move(half - ButtonCancel->width() - 4, top);
    ButtonBack->move(half - ButtonBack->width() - 4, top);
    ButtonNext->move(half + 4, top);
    unsetCursor();
}

// Returns to the selection page. Without reload, the ticks, search texts and loaded lists stay as
// they were, which is what Back needs. With reload, the choice is forgotten and everything is
// fetched again; the three status check boxes keep their state even then.
void TFormPrepareDevices::resetSelection(bool reload) {
    showPage(SelectionPage);
    if (!reload)
        return;
    // Must come before loadSpecialists, since the searches it leads to read these fields and would
    // otherwise be narrowed by the old texts.
    for (QLineEdit* edit : {EditFirstname, EditLastname, EditPersonId, EditEmail, EditName})
        edit->clear();
    selectedAssessmentId = 0;
    selectedUserId = 0;
    selectedGroup = nullptr;
    selectedGroupName.clear();
    loadSpecialists();
}

// Common path of the service calls. It takes a snapshot of the search fields, lets start issue the
// request, and wraps both outcomes so that calling_ is cleared before the caller's handler runs.
// Returns false when the request was not started; loadSpecialists then reports the failure itself.
bool TFormPrepareDevices::call(const Start& start, std::function<void(Call&)> onSuccess,
                               std::function<void()> onFailure) {
    // Shared with both reply handlers, so the buffers the service writes to last as long as a
    // handler is held. Whatever the success handler does not take out is deleted with it.
    auto storage = std::make_shared<Call>();
    Call& c = *storage;
    c.firstName = EditFirstname->text();
    c.lastName = EditLastname->text();
    c.email = EditEmail->text();
    c.personId = EditPersonId->text();
    const bool started = start(c,
                               replies_.bind(storage,
                                             [this, onSuccess](Call& done) {
                                                 // Cleared before the handler because the handler may
                                                 // start the next call, as the loading chain does;
                                                 // clearing it afterwards would wipe out the flag of
                                                 // that new call.
                                                 calling_ = false;
                                                 onSuccess(done);
                                             }),
                               replies_.bind(storage, [this, onFailure](Call&) {
                                   calling_ = false;
                                   onFailure();
                               }));
    // A refused start leaves the flag alone, so a call that is already running stays marked as
    // running.
    if (started)
        calling_ = true;
    return started;
}

// Marks the wait at once but shows the progress window only when control is back in the event
// loop. If closeWait has run by then, the flag is down and the window does not appear at all.
void TFormPrepareDevices::showWait() {
    if (!FormProgress)
        return;
    waitShown_ = true;
    QTimer::singleShot(0, this, [this] {
        if (!waitShown_ || !FormProgress)
            return;
        FormProgress->setCaptionId(prepareDevicesTitle);
        FormProgress->setTextId(QStringLiteral("form_prepare_devices_text53"));
        FormProgress->setMarquee(true);
        FormProgress->show();
    });
}

// Closes the progress window only if this window asked for it, because FormProgress is a shared
// instance. Calling it with no wait pending does nothing, so the failure paths and FormClose can
// call it freely.
void TFormPrepareDevices::closeWait() {
    if (waitShown_ && FormProgress)
        FormProgress->close();
    waitShown_ = false;
}

// Runs the three loading steps one after the other, each started from the success handler of the
// one before. The wait ends after the last step or in chainFailed, which handles a failed step and
// one that could not be started alike.
void TFormPrepareDevices::loadSpecialists() {
    showWait();
    const bool started = call(
        [this](Call& c, auto ok, auto fail) {
            return services_->getPersonnel(&c.users.items, std::move(ok), std::move(fail));
        },
        [this](Call& c) {
            // Stored before the searches so that the names are at hand when an assessment grid is
            // filled later.
            lists_->specialists.take(c.users);
            if (!searchUsers(
                    [this] {
                        if (!searchGroups([this] { closeWait(); }, [this] { chainFailed(); }))
                            chainFailed();
                    },
                    [this] { chainFailed(); }))
                chainFailed();
        },
        [this] { chainFailed(); });
    // Put off to the event loop because this method can run inside FormShow, and chainFailed
    // closes the window, which should not happen while it is still being shown.
    if (!started)
        QTimer::singleShot(0, this, [this] { chainFailed(); });
}

// Ends the loading chain. Without the initial lists there is nothing to choose from, so the window
// closes after the error box. The wait is closed first so that the progress window does not stay
// up alongside the box.
void TFormPrepareDevices::chainFailed() {
    closeWait();
    showWebServiceErrorBox(services_->lastFailure());
    showPage(SelectionPage);
    if (isVisible())
        close();
}

// For calls the user starts from the open window: the error is shown, and the window stays open
// with its present lists and page.
void TFormPrepareDevices::callFailed() {
    closeWait();
    showWebServiceErrorBox(services_->lastFailure());
}

// Fetches the users matching the search fields, which call() copies into the request. On success
// the old user records are freed, the choice of user is dropped because the new rows start
// unticked, and then() runs once the grid is filled.
bool TFormPrepareDevices::searchUsers(std::function<void()> then, std::function<void()> onFailure) {
    return call(
        [this](Call& c, auto ok, auto fail) {
            return services_->getUsersWithOpenAssessments(&c.firstName, &c.lastName, &c.email, &c.personId,
                                                          &c.users.items, std::move(ok), std::move(fail));
        },
        [this, then](Call& c) {
            lists_->users.take(c.users);
            selectedUserId = 0;
            fillUsersGrid();
            then();
        },
        std::move(onFailure));
}

bool TFormPrepareDevices::searchGroups(std::function<void()> then, std::function<void()> onFailure) {
    // Read when the search starts. This box changes what is requested, whereas the name and the
    // other two boxes are applied to the reply in fillGroupsGrid.
    const bool includeComplete = CheckBoxAll->isChecked();
    return call(
        [this, includeComplete](Call& c, auto ok, auto fail) {
            return services_->getGroupAssessments(includeComplete ? &c.includeComplete : nullptr,
                                                  &c.groups.items, std::move(ok), std::move(fail));
        },
        [this, then](Call& c) {
            // Must precede take(), which deletes the group this pointer may refer to.
            selectedGroup = nullptr;
            lists_->groups.take(c.groups);
            fillGroupsGrid();
            then();
        },
        std::move(onFailure));
}

void TFormPrepareDevices::fillUsersGrid() {
    refill(
        *AdvStringGridUsers, lists_->users.items,
        [this](int row, const User& user) {
            vcl::StringGrid& g = *AdvStringGridUsers;
            g.addCheckBox(0, row, false);
            g.setObject(0, row, std::make_unique<TInteger>(user.userId));
            g.setCell(1, row, personIdText(user));
            g.setCellAlignment(1, row, Qt::AlignCenter);
            g.setCell(2, row, userDisplayName(user));
            g.setCell(3, row, user.email.value_or(QString()));
            return true;
        },
        2, userWidths);
}

// Filters the loaded groups by name and status while filling the grid. Groups left out stay in the
// list but get no row. The choice is dropped first, since the rebuilt rows are all unticked.
void TFormPrepareDevices::fillGroupsGrid() {
    selectedGroup = nullptr;
    selectedGroupName.clear();
    const QString filter = EditName->text();
    const bool notStarted = CheckBoxNone->isChecked();
    const bool incomplete = CheckBoxSome->isChecked();
    refill(
        *AdvStringGridGroups, lists_->groups.items,
        [&](int row, const GroupAssessment& group) {
            if (!groupShown(group, filter, notStarted, incomplete))
                return false;
            vcl::StringGrid& g = *AdvStringGridGroups;
            g.addCheckBox(0, row, false);
            g.setObject(0, row, std::make_unique<TInteger>(group.groupAssessmentId));
            g.setCell(1, row, group.name);
            g.setCell(2, row, devicesPreparedText(group));
            g.setCellAlignment(2, row, Qt::AlignCenter);
            return true;
        },
        1, groupWidths);
}

// Turns a specialist's id into a display name by searching the loaded specialists; an assessment
// with no id set gives an empty text.
QString TFormPrepareDevices::specialistName(const std::optional<std::int64_t>& id) const {
    if (!id)
        return QString();
    for (const User* user : lists_->specialists.items)
        if (user->userId == *id)
            return userDisplayName(*user);
    // Someone the specialists list does not hold: the cell stays empty.
    return QString();
}

void TFormPrepareDevices::fillAssessmentsGrid() {
    refill(
        *AdvStringGridAssessments, lists_->assessments.items,
        [this](int row, const Assessment& a) {
            vcl::StringGrid& g = *AdvStringGridAssessments;
            g.addCheckBox(0, row, false);
            g.setObject(0, row, std::make_unique<TInteger>(a.assessmentId));
            g.setCell(1, row, localizedText(assessmentStatusTextId(a.status)));
            g.setCell(2, row, dateText(a.measurementsFrom));
            g.setCell(3, row, specialistName(a.authorId));
            g.setCell(4, row, specialistName(a.assistantId));
            return true;
        },
        2, assessmentWidths);
}

void TFormPrepareDevices::fillGroupMembersGrid() {
    refill(
        *AdvStringGridGroupMembers, lists_->assessments.items,
        [this](int row, const Assessment& a) {
            vcl::StringGrid& g = *AdvStringGridGroupMembers;
            g.addCheckBox(0, row, false);
            g.setObject(0, row, std::make_unique<TInteger>(a.assessmentId));
            g.setCell(1, row, memberName(a));
            // A dash stands for a member with no device name.
            g.setCell(2, row, a.deviceName.value_or(QStringLiteral("-")));
            return true;
        },
        1, memberWidths);
}

// Finds the record behind a row by its id, since sorting breaks the link between row number and
// list position. Returns null for a row whose id matches no loaded assessment.
const Assessment* TFormPrepareDevices::assessmentOfRow(vcl::StringGrid& g, int row) const {
    const std::int64_t id = rowId(g, row);
    for (const Assessment* a : lists_->assessments.items)
        if (a->assessmentId == id)
            return a;
    return nullptr;
}

// Makes the check boxes of both selection grids act as one set of radio buttons: all ticks and
// both kinds of choice are cleared, then the clicked row is ticked again if its record is found.
// So a user and a group are not chosen together, and unticking leaves nothing chosen.
void TFormPrepareDevices::AdvStringGridUsersCheckBoxClick(int, int row, bool checked) {
    untickAll(*AdvStringGridUsers);
    untickAll(*AdvStringGridGroups);
    selectedGroup = nullptr;
    selectedGroupName.clear();
    selectedUserId = 0;
    if (!checked)
        return;
    const std::int64_t id = rowId(*AdvStringGridUsers, row);
    for (const User* user : lists_->users.items) {
        if (user->userId == id) {
            selectedUserId = id;
            selectedPersonText = userDisplayName(*user);
            AdvStringGridUsers->setChecked(0, row, true);
        }
    }
}

// Counterpart of the user grid's handler. It keeps a pointer to the group, because
// afterPreparation raises the group's device count, and a copy of the name, which outlives the
// group records.
void TFormPrepareDevices::AdvStringGridGroupsCheckBoxClick(int, int row, bool checked) {
    untickAll(*AdvStringGridUsers);
    untickAll(*AdvStringGridGroups);
    selectedUserId = 0;
    selectedGroup = nullptr;
    selectedGroupName.clear();
    if (!checked)
        return;
    const std::int64_t id = rowId(*AdvStringGridGroups, row);
    for (GroupAssessment* group : lists_->groups.items) {
        if (group->groupAssessmentId == id) {
            selectedGroup = group;
            selectedGroupName = group->name;
            AdvStringGridGroups->setChecked(0, row, true);
        }
    }
}

// Allows one tick in the grid and keeps the assessment's id and measurement start. The person's
// name was already stored when the user was ticked.
void TFormPrepareDevices::AdvStringGridAssessmentsCheckBoxClick(int, int row, bool checked) {
    untickAll(*AdvStringGridAssessments);
    selectedAssessmentId = 0;
    if (!checked)
        return;
    if (const Assessment* a = assessmentOfRow(*AdvStringGridAssessments, row)) {
        selectedAssessmentId = a->assessmentId;
        selectedMeasurementsFrom = a->measurementsFrom;
        AdvStringGridAssessments->setChecked(0, row, true);
    }
}

// Works like the assessments handler but also stores the person's name, since on the group path no
// user was ticked beforehand.
void TFormPrepareDevices::AdvStringGridGroupMembersCheckBoxClick(int, int row, bool checked) {
    untickAll(*AdvStringGridGroupMembers);
    selectedAssessmentId = 0;
    if (!checked)
        return;
    if (const Assessment* a = assessmentOfRow(*AdvStringGridGroupMembers, row)) {
        selectedAssessmentId = a->assessmentId;
        selectedMeasurementsFrom = a->measurementsFrom;
        selectedPersonText = memberName(*a);
        AdvStringGridGroupMembers->setChecked(0, row, true);
    }
}

void TFormPrepareDevices::informationBox(const char* textId) {
    showMessageBox(QString::fromLatin1(textId), prepareDevicesTitle, DialogIcon::Information, true);
}

// Decides by the current page what Next means. afterPreparation also calls it to go on with the
// same group, so it relies on page and the selection fields and not on an actual click.
void TFormPrepareDevices::ButtonNextClick() {
    if (page == SelectionPage) {
        switch (selectionNext(selectedGroup, selectedUserId)) {
        case SelectionNext::EmptyGroup:
            informationBox("form_prepare_devices_text68");
            return;
        case SelectionNext::GroupComplete:
            informationBox("form_prepare_devices_text71");
            return;
        case SelectionNext::LoadGroupMembers:
            loadGroupMembers();
            return;
        case SelectionNext::LoadUserAssessments:
            loadUserAssessments();
            return;
        case SelectionNext::NothingSelected:
            informationBox("form_prepare_devices_text43");
            return;
        }
        return;
    }
    if (page == AssessmentsPage) {
        if (selectedAssessmentId != 0)
            prepareSelectedAssessment();
        else
            informationBox("form_prepare_devices_text14");
        return;
    }
    // The last case is the group members page. The ticked member is looked up by id, with 0 ruled
    // out as "nothing chosen", so ticked stays null when no row is ticked and memberNext gets to
    // decide on that too.
    const Assessment* ticked = nullptr;
    for (const Assessment* a : lists_->assessments.items)
        if (selectedAssessmentId != 0 && a->assessmentId == selectedAssessmentId)
            ticked = a;
    switch (memberNext(ticked)) {
    case MemberNext::NothingTicked:
        informationBox("form_prepare_devices_text80");
        return;
    case MemberNext::MemberHasDevice:
        informationBox("form_prepare_devices_text81");
        return;
    case MemberNext::Prepare:
        prepareSelectedAssessment();
        return;
    }
}

void TFormPrepareDevices::loadUserAssessments() {
    const std::int64_t userId = selectedUserId;
    call(
        [this, userId](Call& c, auto ok, auto fail) {
            c.userId = userId;
            return services_->getAssessments(&c.userId, nullptr, &c.statuses, &c.assessments.items,
                                             std::move(ok), std::move(fail));
        },
        [this](Call& c) {
            lists_->assessments.take(c.assessments);
            selectedAssessmentId = 0;
            // A single assessment needs no choosing, so it is prepared straight from the selection
            // page. Two or more bring up the assessments page, and so does none, with an empty
            // grid.
            if (lists_->assessments.items.size() == 1) {
                selectedAssessmentId = lists_->assessments.items[0]->assessmentId;
                selectedMeasurementsFrom = lists_->assessments.items[0]->measurementsFrom;
                prepareSelectedAssessment();
                return;
            }
            showPage(AssessmentsPage);
            fillAssessmentsGrid();
        },
        [this] { callFailed(); });
}

// Needs selectedGroup to be set, as it is read without a check. The id is copied before the call
// so that the request does not depend on the group record.
void TFormPrepareDevices::loadGroupMembers() {
    const std::int64_t groupId = selectedGroup->groupAssessmentId;
    call(
        [this, groupId](Call& c, auto ok, auto fail) {
            c.groupId = groupId;
            return services_->getAssessments(nullptr, &c.groupId, nullptr, &c.assessments.items,
                                             std::move(ok), std::move(fail));
        },
        [this](Call& c) {
            lists_->assessments.take(c.assessments);
            selectedAssessmentId = 0;
            // With no members there is nothing to tick, so the user is told and stays on the
            // selection page.
            if (lists_->assessments.items.empty()) {
                informationBox("form_prepare_devices_text68");
                return;
            }
            showPage(GroupMembersPage);
            fillGroupMembersGrid();
        },
        [this] { callFailed(); });
}

// Acts on selectedAssessmentId, which the callers have made sure is set. In multi mode nothing is
// prepared here: result 1 and the selection fields pass the choice to the opener.
void TFormPrepareDevices::prepareSelectedAssessment() {
    if (multiMode) {
        result = 1;
        close();
        return;
    }
    TFormDevicePreparation* preparation = preparation_ ? preparation_ : FormDevicePreparation;
    if (!preparation)
        return;
    // Set on each use because the preparation window is shared, and values from an earlier run
    // would otherwise carry over. The user is asked before erasing here, unlike in the run over
    // several recorders.
    preparation->assessmentId = selectedAssessmentId;
    preparation->setDevice(0, QString());
    preparation->askBeforeErase = true;
    preparation->showModal();
    // Result 0 is treated as a finished preparation. After any other result the window stays on
    // its page with the choice kept, so Next can be pressed again.
    if (preparation->result == 0)
        afterPreparation();
}

// Follows up a finished preparation. For a single person it reports and closes. For a group it
// counts the device and asks whether to go on with the same group, pick another, or close.
void TFormPrepareDevices::afterPreparation() {
    if (!selectedGroup) {
        informationBox("form_prepare_devices_text16");
        showPage(SelectionPage);
        close();
        return;
    }
    // The groups are not fetched again at this point, so the loaded record is updated by hand. A
    // group of 10 with 3 devices is shown as 4 of 10 in the next window, and the next
    // selectionNext check sees the 4 as well.
    ++selectedGroup->devicesAssociated;
    TFormProjectGroupPreparation* continuation =
        groupContinuation_ ? groupContinuation_ : FormProjectGroupPreparation;
    // With no continuation window available, the answer stays at close.
    int answer = TFormProjectGroupPreparation::CloseResult;
    if (continuation) {
        continuation->preparedCount = selectedGroup->devicesAssociated;
        continuation->groupSize = selectedGroup->size;
        continuation->showModal();
        answer = continuation->result;
    }
    if (answer == TFormProjectGroupPreparation::SameGroupResult) {
        DBApi& options = options_ ? *options_ : dbApi();
        // The reminder is shown unless the stored option turns it off; with nothing stored it is
        // shown.
        if (options.getBool(QStringLiteral("AskMultiUploadDeviceQuestion"), true)) {
            TFormHVMDialog box(this);
            box.setTitle(windowTitle());
            box.setMessageId(QStringLiteral("form_multi_user_upload_text8"));
            box.setCheckBoxTextId(QStringLiteral("form_dezuriv_reader_text14"));
            box.setButtons(DialogButtons::OkCancel);
            box.setIcon(DialogIcon::Information);
            box.showModal();
            // Not confirming starts a fresh selection instead of closing the window, and leaves
            // the option as it was, even if the check box was ticked.
            if (box.result != vcl::mrOk) {
                resetSelection(true);
                return;
            }
            // The check box means "do not ask again", so a tick is stored as false.
            options.setBool(QStringLiteral("AskMultiUploadDeviceQuestion"), !box.isChecked());
        }
        // Has to come before ButtonNextClick, which goes by page: on the members page it would
        // look at the tick of the member just prepared. From the selection page, the still chosen
        // group is checked with its new count and, if that allows, its members are loaded afresh.
        showPage(SelectionPage);
        ButtonNextClick();
        return;
    }
    if (answer == TFormProjectGroupPreparation::OtherGroupResult) {
        resetSelection(true);
        return;
    }
    showPage(SelectionPage);
    close();
}

// Keeps the ticked user or group, so Next leads on from the same choice. An assessment ticked on
// the page being left is dropped when Next loads the list again.
void TFormPrepareDevices::ButtonBackClick() {
    resetSelection(false);
}

void TFormPrepareDevices::ButtonCancelClick() {
    showPage(SelectionPage);
    close();
}

// A search asked for while another call runs is not started: the running call keeps its answer.
void TFormPrepareDevices::ButtonSearchClick() {
    searchUsers([] {}, [this] { callFailed(); });
}

void TFormPrepareDevices::ButtonSearchGroupsClick() {
    searchGroups([] {}, [this] { callFailed(); });
}
