/*
 * Runs the online set-up window: it looks up reservations for the recorders that were read, shows
 * one grid row per readable recorder, and lets the user change logs, person and assessment.
 * recordersRead starts the reservation query, and its answer fills the rows. After that, a grid
 * button records its row in currentRow_ and opens a dialog or menu, whose choice goes through
 * changeCurrentRow into the row and back to the grid. Service queries run one at a time through
 * startQuery, with pendingQuery_ marking the one under way. The reservation answer is kept until
 * the window closes, because the rows point into it.
 */
#include "workflows/multiload/TFormMultiDeviceLoad.h"

#include "accounts/people/TFormUserSelection.h"
#include "platform/vcl/Cursor.h"
#include "platform/vcl/Design.h"
#include "platform/vcl/MenuItem.h"
#include "platform/vcl/StringGrid.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/texts/TLocalizationHandler.h"
#include "webservice/FrontStart.h"
#include "webservice/ServerRecords.h"
#include "webservice/ThreadedWSApi.h"
#include "workflows/association/TFormAssessmentSelection.h"
#include "workflows/association/UserDisplayName.h"
#include "workflows/multiload/DeviceLoadPipeline.h"
#include "workflows/multiload/TFormMultiLoad.h"

#include <QCursor>
#include <QMenu>

using namespace multiload;

TFormMultiDeviceLoad* FormMultiDeviceLoad = nullptr;

namespace {

// The values are grid column indexes, so their order must match the widths in the constructor and
// the headers in FormShow.
enum Column {
    DeviceColumn = 0,
    MeasurementsColumn = 1,
    PreparedColumn = 2,
    PersonColumn = 3,
    AssessmentColumn = 4
};

QString shortDate(TDateTime value) {
    return value.toDisplayDateText();
}

QString text(const char* id, const QString& value) {
    return fillPlaceholders(localizedText(id), value);
}

} // namespace

// One service query and the lists it fills. The front's worker writes into these lists, so they
// live as long as the query, not the window; an answer for a query the window gave up (a close,
// a new showing) is dropped.
struct TFormMultiDeviceLoad::Query {
    enum class Kind { Reservations, Assessments };
    Kind kind = Kind::Reservations;
    std::vector<QString> deviceNames;
    std::vector<ReserveeDevice*> reservees;
    std::int64_t assessmentUserId = 0;
    std::vector<Assessment*> assessments;
    int row = 0; // the grid row whose button started it
    bool abandoned = false;

    // The query owns the records behind its raw pointers. Deleting a reservation query therefore
    // invalidates the reservation pointer in the rows, which is why the window holds on to it in
    // reservations_.
    ~Query() {
        for (ReserveeDevice* r : reservees)
            delete r;
        for (Assessment* a : assessments)
            delete a;
    }
};

TFormMultiDeviceLoad::TFormMultiDeviceLoad(QWidget* owner) : LoadSetupWindow(owner) {
    setObjectName(QStringLiteral("FormMultiDeviceLoad"));
    setClientSize(810, 260);
    HVMLabel1 = vcl::create<THVMLabel>(this, "HVMLabel1", {8, 8, 794, 17},
                                       QStringLiteral("form_multi_device_upload_text2"));
    TheGrid = vcl::create<vcl::StringGrid>(this, "TheGrid", {8, 32, 794, 186});
    TheGrid->setColCount(5);
    TheGrid->setRowCount(2);
    TheGrid->setDefaultRowHeight(21);
    const int widths[] = {82, 111, 182, 160, 249};
    for (int col = 0; col < 5; ++col) {
        TheGrid->setColWidth(col, widths[col]);
        TheGrid->setSortStyle(col, vcl::SortStyle::AlphaNumericNoCase);
    }
    TheGrid->setEditing(true);
    // Row 0 holds the headers and the prepared column is information only, so neither can be
    // edited.
    TheGrid->OnCanEditCell = [](int col, int row) {
        return row > 0 && (col == MeasurementsColumn || col == PersonColumn || col == AssessmentColumn);
    };
    // Asks the grid's own check, so the rule for which cells have a button stands in one place.
    TheGrid->OnGetEditorType = [this](int col, int row) {
        return TheGrid->canEditCell(col, row) ? vcl::CellEditor::Button : vcl::CellEditor::None;
    };
    ButtonOK = vcl::create<THVMBitBtn>(this, "ButtonOK", {646, 226, 75, 25}, QStringLiteral("gen_button_ok"));
    ButtonOK->setDefault(true);
    ButtonCancel = vcl::create<THVMBitBtn>(this, "ButtonCancel", {727, 226, 75, 25},
                                           QStringLiteral("gen_button_cancel"));
    setCancelButton(ButtonCancel);

    PopupMenuPerson = new QMenu(this);
    PopupMenuPerson->setObjectName(QStringLiteral("PopupMenuPerson"));
    MenuItemNoPerson = new vcl::MenuItem(PopupMenuPerson);
    MenuItemUsePreparedPerson = new vcl::MenuItem(PopupMenuPerson);
    MenuItemSelectPerson = new vcl::MenuItem(PopupMenuPerson);
    PopupMenuAssessment = new QMenu(this);
    PopupMenuAssessment->setObjectName(QStringLiteral("PopupMenuAssessment"));
    MenuItemNoAssessment = new vcl::MenuItem(PopupMenuAssessment);
    MenuItemPreparedAssessment = new vcl::MenuItem(PopupMenuAssessment);
    MenuItemSelectAssessment = new vcl::MenuItem(PopupMenuAssessment);
    for (vcl::MenuItem* item : {MenuItemNoPerson, MenuItemUsePreparedPerson, MenuItemSelectPerson})
        PopupMenuPerson->addAction(item);
    for (vcl::MenuItem* item : {MenuItemNoAssessment, MenuItemPreparedAssessment, MenuItemSelectAssessment})
        PopupMenuAssessment->addAction(item);
    for (vcl::MenuItem* item : {MenuItemNoPerson, MenuItemUsePreparedPerson, MenuItemSelectPerson,
                                MenuItemNoAssessment, MenuItemPreparedAssessment, MenuItemSelectAssessment})
        item->setCheckable(true);

    // The menus are shared by all rows. Their handlers carry no row of their own and act on
    // currentRow_, which TheGridButtonClick sets before it opens a menu.
    MenuItemNoPerson->OnClick = [this](QObject*) {
        changeCurrentRow([](SetupRow& row) { row.choosePerson(PersonChoice::NoOne); });
    };
    MenuItemUsePreparedPerson->OnClick = [this](QObject*) {
        changeCurrentRow([](SetupRow& row) { row.choosePerson(PersonChoice::Prepared); });
    };
    MenuItemSelectPerson->OnClick = [this](QObject*) { MenuItemSelectPersonClick(); };
    MenuItemNoAssessment->OnClick = [this](QObject*) {
        changeCurrentRow([](SetupRow& row) { row.assessmentChoice = AssessmentChoice::None; });
    };
    MenuItemPreparedAssessment->OnClick = [this](QObject*) {
        changeCurrentRow([](SetupRow& row) { row.assessmentChoice = AssessmentChoice::Prepared; });
    };
    MenuItemSelectAssessment->OnClick = [this](QObject*) { MenuItemSelectAssessmentClick(); };

    // These defaults can be replaced as a whole with setServices; the rest of the window reaches
    // the service and the dialogs only through services_.
    services_.front = &ThreadedWSApi::global();
    services_.selectPerson = []() -> std::optional<ChosenPerson> {
        const User* user = chooseInProgramUserSelection(false);
        if (!user)
            return std::nullopt;
        // Id and name are taken over by value, so the row does not depend on the User object
        // afterwards.
        return ChosenPerson{user->userId, userDisplayName(*user)};
    };
    services_.selectAssessment =
        [](std::vector<Assessment*>& assessments) -> std::optional<ChosenAssessment> {
        if (!FormAssessmentSelection)
            return std::nullopt;
        FormAssessmentSelection->LabelInfo->setText(localizedText("form_measurement_association_text2"));
        FormAssessmentSelection->assessments = &assessments;
        FormAssessmentSelection->showModal();
        // Any result other than 1 counts as no choice and leaves the row as it was.
        if (FormAssessmentSelection->result != 1)
            return std::nullopt;
        return ChosenAssessment{FormAssessmentSelection->selectedAssessmentId,
                                FormAssessmentSelection->selectedMeasurementsFrom};
    };
    services_.showWebServiceErrorMessage = [] {
        showMessageBox(QStringLiteral("form_main_message_web_service_error"),
                       QStringLiteral("form_main_message_title"), DialogIcon::Error, true);
    };
}

TFormMultiDeviceLoad::~TFormMultiDeviceLoad() {
    // The callbacks of a running query captured this window. They share the query and look at its
    // flag before they touch the window, so setting it here keeps a late answer from using a
    // destroyed object.
    if (pendingQuery_)
        pendingQuery_->abandoned = true;
}

LoadProgressWindow* TFormMultiDeviceLoad::programRun() const {
    return FormMultiLoad;
}

void TFormMultiDeviceLoad::FormShow() {
    const char* headers[] = {"form_multi_device_upload_text3", "form_multi_device_upload_text4",
                             "form_multi_device_upload_text5", "form_multi_device_upload_text6",
                             "form_multi_device_upload_text7"};
    for (int col = 0; col < 5; ++col)
        TheGrid->setCell(col, 0, localizedText(headers[col]));
    LoadSetupWindow::FormShow();
}

void TFormMultiDeviceLoad::FormClose() {
    // Giving up the query also clears querying(), so the next showing can start its own query
    // while the old answer, if it still comes, is ignored.
    if (pendingQuery_)
        pendingQuery_->abandoned = true;
    pendingQuery_.reset();
    LoadSetupWindow::FormClose();
    // Released after the base class has closed, because the rows' reservation pointers lead into
    // this answer.
    reservations_.reset();
}

// Starts a query and routes its outcome to the matching handler. It returns false, without calling
// a handler, when another query is pending or the front does not start this one; the caller then
// has to undo or report it. The callbacks hold their own share of the query, so its lists stay
// valid even after pendingQuery_ is cleared.
bool TFormMultiDeviceLoad::startQuery(const std::shared_ptr<Query>& query,
                                      const std::function<bool()>& start) {
    ThreadedWSApi& front = *services_.front;
    if (pendingQuery_)
        return false;
    const bool started = startWithContinuations(
        front, start,
        [this, query] {
            if (query->abandoned)
                return;
            // Cleared before the handler runs, so the handler already sees the window as free;
            // otherwise the grid buttons would stay blocked and a further query would be refused.
            pendingQuery_.reset();
            if (query->kind == Query::Kind::Assessments)
                onAssessmentsReceived(query);
            else
                onReserveesReceived(query);
        },
        [this, query] {
            if (query->abandoned)
                return;
            pendingQuery_.reset();
            // Without reservations there are no rows to show, so that failure closes the window. A
            // failed assessment query leaves the window and its rows open.
            onQueryFailed(query, query->kind == Query::Kind::Reservations);
        });
    if (!started)
        return false;
    pendingQuery_ = query;
    return true;
}

// Asks for the reservations of the recorders by serial. The names and the result list both live in
// the query because the front gets their addresses and works on them after this method has
// returned.
void TFormMultiDeviceLoad::recordersRead() {
    auto query = std::make_shared<Query>();
    for (const auto& info : reader_->infos())
        query->deviceNames.push_back(info->info.serial);
    const bool started = startQuery(query, [this, query] {
        return services_.front->getReservees(&query->deviceNames, &query->reservees);
    });
    // A query that could not be started ends like one that failed: message, then close.
    if (!started)
        onQueryFailed(query, true);
}

void TFormMultiDeviceLoad::onReserveesReceived(const std::shared_ptr<Query>& query) {
    closeWaitWindow();
    // Stored before the rows are made, since they will keep pointers into query->reservees and the
    // query would otherwise be freed once the callback is done.
    reservations_ = query;
    showRows(query->reservees, {});
}

// Common end of both kinds of query. The cursor is restored in either case, which matters for the
// assessment query, as that one set the wait cursor. The wait window goes before the message
// appears, and the set-up window closes only after the message call returns.
void TFormMultiDeviceLoad::onQueryFailed(const std::shared_ptr<Query>&, bool closeAfter) {
    vcl::setScreenCursor(Qt::ArrowCursor);
    if (closeAfter)
        closeWaitWindow();
    services_.showWebServiceErrorMessage();
    if (closeAfter)
        close();
}

// Writes one row's state into the grid, and is called again after each change of that row. The
// three right-hand columns are first reset to a dash, so a choice that was cleared does not leave
// its old text behind.
void TFormMultiDeviceLoad::fillRow(const SetupRow& row, int gridRow) {
    TheGrid->setCell(DeviceColumn, gridRow, row.device->info.serial);
    // This is the number of logs on the recorder, not the number chosen for loading.
    TheGrid->setCell(MeasurementsColumn, gridRow, QString::number(row.device->logs.size()));
    for (int col : {PreparedColumn, PersonColumn, AssessmentColumn})
        TheGrid->setCell(col, gridRow, QStringLiteral("-"));
    // A recorder without logs keeps its dashes and gets no buttons, so nothing can be chosen for
    // it.
    if (row.device->logs.empty())
        return;
    for (int col : {MeasurementsColumn, PersonColumn, AssessmentColumn})
        addCellButton(col, gridRow);
    if (row.reservation)
        TheGrid->setCell(PreparedColumn, gridRow, row.reservation->user);
    const QString selectedAssessment = text("form_multi_device_upload_text20", shortDate(row.assessmentDate));
    // A selected person can only have a selected assessment, as choosePerson clears the prepared
    // one. A prepared person can have either, for example the reserved person with another
    // assessment picked from the list.
    if (row.personChoice == PersonChoice::Selected) {
        TheGrid->setCell(PersonColumn, gridRow, row.personName);
        if (row.assessmentChoice == AssessmentChoice::Selected)
            TheGrid->setCell(AssessmentColumn, gridRow, selectedAssessment);
    } else if (row.personChoice == PersonChoice::Prepared) {
        TheGrid->setCell(PersonColumn, gridRow, localizedText("form_multi_device_upload_text9"));
        if (row.assessmentChoice == AssessmentChoice::Prepared && row.reservation)
            TheGrid->setCell(AssessmentColumn, gridRow,
                             text("form_multi_device_upload_text10", shortDate(row.reservation->date)));
        else if (row.assessmentChoice == AssessmentChoice::Selected)
            TheGrid->setCell(AssessmentColumn, gridRow, selectedAssessment);
    }
}

void TFormMultiDeviceLoad::TheGridButtonClick(int col, int gridRow) {
    SetupRow* row = rowItem(gridRow);
    // The row's choices wait while a query of another row's button runs.
    if (!row || querying())
        return;
    // Must be set before a menu opens: popup returns at once, and the item's handler later finds
    // its row through this field.
    currentRow_ = gridRow;
    if (col == MeasurementsColumn) {
        // The id is 0 while the row has no person.
        chooseMeasurements(*row, row->receivingUserId());
    } else if (col == PersonColumn) {
        preparePersonMenu(*row);
        PopupMenuPerson->popup(QCursor::pos());
    } else if (col == AssessmentColumn) {
        // Assessments are fetched for a person, so without one there is nothing to ask the service
        // for.
        if (row->personChoice == PersonChoice::NoOne) {
            showMessageBox(QStringLiteral("form_multi_device_upload_text22"),
                           QStringLiteral("form_select_assessment1"), DialogIcon::Information, true);
            return;
        }
        prepareAssessmentMenu(*row);
        PopupMenuAssessment->popup(QCursor::pos());
    }
}

// Sets captions, visibility and check marks anew from the row before each opening. The menu may
// last have served another row, and Qt toggles a checkable item when it is clicked, so its old
// marks cannot be relied on.
void TFormMultiDeviceLoad::preparePersonMenu(const SetupRow& row) {
    MenuItemNoPerson->setCaption(localizedText("form_multi_device_upload_text14"));
    MenuItemSelectPerson->setCaption(localizedText("form_multi_device_upload_text16"));
    MenuItemUsePreparedPerson->setVisible(row.reservation != nullptr);
    if (row.reservation)
        MenuItemUsePreparedPerson->setCaption(text("form_multi_device_upload_text15", row.reservation->user));
    MenuItemNoPerson->setChecked(row.personChoice == PersonChoice::NoOne);
    MenuItemUsePreparedPerson->setChecked(row.personChoice == PersonChoice::Prepared);
    MenuItemSelectPerson->setChecked(row.personChoice == PersonChoice::Selected);
    // Replaces the general caption set above with one that names the person, so it has to come
    // after it.
    if (row.personChoice == PersonChoice::Selected)
        MenuItemSelectPerson->setCaption(text("form_multi_device_upload_text17", row.personName));
}

void TFormMultiDeviceLoad::prepareAssessmentMenu(const SetupRow& row) {
    MenuItemNoAssessment->setCaption(localizedText("form_multi_device_upload_text21"));
    MenuItemSelectAssessment->setCaption(localizedText("form_multi_device_upload_text19"));
    // The prepared assessment belongs to the reserved person. Once another person is selected it
    // is hidden, even though the row still has its reservation.
    const bool prepared = row.reservation && row.personChoice == PersonChoice::Prepared;
    MenuItemPreparedAssessment->setVisible(prepared);
    if (prepared)
        MenuItemPreparedAssessment->setCaption(
            text("form_multi_device_upload_text18", shortDate(row.reservation->date)));
    MenuItemNoAssessment->setChecked(row.assessmentChoice == AssessmentChoice::None);
    MenuItemPreparedAssessment->setChecked(row.assessmentChoice == AssessmentChoice::Prepared);
    MenuItemSelectAssessment->setChecked(row.assessmentChoice == AssessmentChoice::Selected);
    if (row.assessmentChoice == AssessmentChoice::Selected)
        MenuItemSelectAssessment->setCaption(
            text("form_multi_device_upload_text24", shortDate(row.assessmentDate)));
}

// The one way by which menu choices reach a row: it changes the row, then redraws it. If
// currentRow_ has no row behind it, the change is dropped.
void TFormMultiDeviceLoad::changeCurrentRow(const std::function<void(SetupRow&)>& change) {
    if (SetupRow* row = rowItem(currentRow_)) {
        change(*row);
        fillRow(*row, currentRow_);
        fitGrid();
    }
}

void TFormMultiDeviceLoad::MenuItemSelectPersonClick() {
    const std::optional<ChosenPerson> person = services_.selectPerson();
    if (!person)
        return;
    changeCurrentRow([&person](SetupRow& row) {
        // This also clears the assessment, which belonged to the previous person. Held logs are
        // left alone, because logsToLoad compares their person with the new one.
        row.choosePerson(PersonChoice::Selected);
        row.userId = person->userId;
        row.personName = person->name;
    });
}

// Fetches the assessments of the row's person; the choice itself follows in onAssessmentsReceived.
// The row number travels in the query, and the user id is stored there too because the front is
// given its address.
void TFormMultiDeviceLoad::MenuItemSelectAssessmentClick() {
    SetupRow* row = rowItem(currentRow_);
    if (!row)
        return;
    auto query = std::make_shared<Query>();
    query->kind = Query::Kind::Assessments;
    query->row = currentRow_;
    query->assessmentUserId = row->receivingUserId();
    vcl::setScreenCursor(Qt::WaitCursor);
    const bool started = startQuery(query, [this, query] {
        return services_.front->getAssessments(&query->assessmentUserId, nullptr, nullptr,
                                               &query->assessments);
    });
    // No handler runs for a query that was not started, so the wait cursor has to be taken back
    // here.
    if (!started)
        vcl::setScreenCursor(Qt::ArrowCursor);
}

// The list is freed with the query, so only the chosen id and date are copied into the row. An
// empty list or a cancelled dialog leaves the row's former assessment in place.
void TFormMultiDeviceLoad::onAssessmentsReceived(const std::shared_ptr<Query>& query) {
    vcl::setScreenCursor(Qt::ArrowCursor);
    if (query->assessments.empty()) {
        showMessageBox(QStringLiteral("form_multi_device_upload_text23"),
                       QStringLiteral("form_select_assessment1"), DialogIcon::Information, true);
        return;
    }
    const std::optional<ChosenAssessment> chosen = services_.selectAssessment(query->assessments);
    if (!chosen)
        return;
    // Points back to the row whose button started the query, so the answer lands there whatever
    // currentRow_ holds by now.
    currentRow_ = query->row;
    changeCurrentRow([&chosen](SetupRow& row) {
        row.assessmentChoice = AssessmentChoice::Selected;
        row.assessmentId = chosen->assessmentId;
        row.assessmentDate = chosen->measurementsFrom;
    });
}
