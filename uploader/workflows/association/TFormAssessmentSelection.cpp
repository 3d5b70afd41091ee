/*
 * Fills a check-box grid with the caller's assessments and reports the ticked one. A show starts a
 * request for the specialists, and the rows appear only once it has answered or failed, because
 * the specialist and assistant names come from its result. The check-box cell carries the
 * assessment id, so a click is traced from row to id to record in the caller's list. Closing drops
 * the names, the rows and the list pointer, so the caller must set the list again before another
 * show.
 */
#include "workflows/association/TFormAssessmentSelection.h"

#include "platform/vcl/Design.h"
#include "platform/vcl/StringGrid.h"
#include "platform/vcl/TInteger.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/texts/TLocalizationHandler.h"
#include "webservice/ServerRecords.h"
#include "workflows/association/AssessmentStatus.h"
#include "workflows/association/GridColumns.h"
#include "workflows/association/ThreadedAssociationServices.h"
#include "workflows/association/UserDisplayName.h"

#include <QTimer>

TFormAssessmentSelection* FormAssessmentSelection = nullptr;

namespace {

const QString caption = QStringLiteral("form_select_assessment1");

// ColumnCount comes last and so equals 7; it sizes the header array and bounds the column loops.
// The width list must keep seven entries as well, since the constructor indexes it unchecked.
enum Column { Select, State, Startup, Specialist, Assistant, MeasurementsFrom, MeasurementsTo, ColumnCount };

const std::vector<int> columnWidths = {82, 71, 100, 160, 160, 100, 101};
const char* const headerIds[ColumnCount] = {"gen_select",
                                            "form_prepare_devices_text3",
                                            "form_prepare_devices_text4",
                                            "form_prepare_devices_text5",
                                            "form_prepare_devices_text6",
                                            "form_prepare_devices_text7",
                                            "form_prepare_devices_text8"};

QString dateText(TDateTime value) {
    return value.toDisplayDateText();
}

} // namespace

// The specialists of one show; the request appends to them until its continuation has run.
struct TFormAssessmentSelection::Personnel {
    // The service fills the list with raw pointers that this struct owns; they are freed when the
    // last shared pointer to it goes.
    ~Personnel() {
        for (User* user : users)
            delete user;
    }
    std::vector<User*> users;
};

TFormAssessmentSelection::TFormAssessmentSelection(QWidget* owner)
    : vcl::Form(owner), services_(&ThreadedAssociationServices::global()) {
    setObjectName(QStringLiteral("FormAssessmentSelection"));
    setClientSize(842, 304);

    GroupBoxAssessments = vcl::create<THVMGroupBox>(this, "GroupBoxAssessments", {8, 6, 826, 258},
                                                    QStringLiteral("form_prepare_devices_text9"));
    LabelInfo = vcl::create<THVMLabel>(GroupBoxAssessments, "LabelInfo", {10, 20, 806, 17});
    AsgAssessments = vcl::create<vcl::StringGrid>(GroupBoxAssessments, "AsgAssessments", {10, 42, 806, 206});
    AsgAssessments->setColCount(ColumnCount);
    for (int col = 0; col < ColumnCount; ++col)
        AsgAssessments->setColWidth(col, columnWidths[std::size_t(col)]);
    // Editing is switched on for the whole grid and then narrowed by OnCanEditCell to cells that
    // hold a check box, so the texts stay read-only.
    AsgAssessments->setEditing(true);
    AsgAssessments->OnCanEditCell = [this](int col, int row) { return AsgAssessmentsCanEditCell(col, row); };
    AsgAssessments->OnCheckBoxClick = [this](int col, int row, bool checked) {
        AsgAssessmentsCheckBoxClick(col, row, checked);
    };

    ButtonOK = vcl::create<THVMBitBtn>(this, "ButtonOK", {678, 271, 75, 25}, QStringLiteral("gen_button_ok"));
    ButtonOK->setDefault(true);
    ButtonOK->OnClick = [this](QObject*) { ButtonOKClick(); };
    ButtonCancel = vcl::create<THVMBitBtn>(this, "ButtonCancel", {759, 271, 75, 25},
                                           QStringLiteral("gen_button_cancel"));
    ButtonCancel->OnClick = [this](QObject*) { ButtonCancelClick(); };
    setCancelButton(ButtonCancel);
}

TFormAssessmentSelection::~TFormAssessmentSelection() = default;

void TFormAssessmentSelection::FormShow() {
    setWindowTitle(localizedText(caption));
    for (int col = 0; col < ColumnCount; ++col)
        AsgAssessments->setCell(col, 0, localizedText(headerIds[col]));
    // Both outcomes are reset on each show, so closing without OK reports 2 and a tick from an
    // earlier show cannot be confirmed.
    selectedAssessmentId = 0;
    result = 2;
    centerOnScreen();
    requestPersonnel();
}

// The list belongs to the caller and may not outlive the show, so its pointer is forgotten here;
// fillGrid and getAssessmentOfRow treat null as no list.
void TFormAssessmentSelection::FormClose() {
    replies_.reset();
    loadingPersonnel_ = false;
    TCommon::clearGrid(AsgAssessments);
    personnel_.reset();
    assessments = nullptr;
}

// The list the service writes to lives in a shared Personnel held by the success reply, not by the
// form alone, so closing during the request does not pull the memory away. personnel_ stays null
// until success, and getPersonnelName then answers with an empty name.
void TFormAssessmentSelection::requestPersonnel() {
    replies_.reset();
    personnel_.reset();
    loadingPersonnel_ = true;
    auto personnel = std::make_shared<Personnel>();
    std::vector<User*>* users = &personnel->users;
    const bool started = services_->getPersonnel(
        users, replies_.bind(personnel, [this, personnel](Personnel&) { onPersonnelReceived(personnel); }),
        replies_.bind(personnel, [this](Personnel&) { onPersonnelFailed(); }));
    // Another call holds the service: the names cannot be had now, and the choice goes on without
    // them once the window is up.
    if (!started)
        QTimer::singleShot(0, this, replies_.bind(personnel, [this](Personnel&) { onPersonnelFailed(); }));
}

void TFormAssessmentSelection::onPersonnelReceived(const std::shared_ptr<Personnel>& personnel) {
    loadingPersonnel_ = false;
    personnel_ = personnel;
    fillGrid();
}

// A failed lookup does not end the choice: after the message the grid is filled with blank
// specialist and assistant cells, and an assessment can still be ticked.
void TFormAssessmentSelection::onPersonnelFailed() {
    loadingPersonnel_ = false;
    showMessageBox(QStringLiteral("form_measurement_association_text4"), caption, DialogIcon::Error, true);
    // The message may have outlived the dialog.
    if (isVisible())
        fillGrid();
}

void TFormAssessmentSelection::fillGrid() {
    if (!assessments)
        return;
    AsgAssessments->beginUpdate();
    int row = 1;
    for (const Assessment* assessment : *assessments) {
        if (!assessment)
            continue;
        fillRow(row, *assessment);
        // A spare row is added whenever the one just written is the last. Two assessments in a
        // grid that starts with two rows take it to 3 rows, then 4, while row ends at 3; the check
        // after the loop removes the surplus, leaving the header and two rows.
        if (row + 1 >= AsgAssessments->rowCount())
            AsgAssessments->addRow();
        ++row;
    }
    // One surplus row remains after the last assessment; a grid keeps at least one data row.
    if (AsgAssessments->rowCount() > 2 && AsgAssessments->rowCount() > row)
        AsgAssessments->removeRow(AsgAssessments->rowCount() - 1);
    for (int r = 1; r < AsgAssessments->rowCount(); ++r)
        AsgAssessments->setCellAlignment(Select, r, Qt::AlignCenter);
    fitColumns(*AsgAssessments, columnWidths);
    AsgAssessments->endUpdate();
}

void TFormAssessmentSelection::fillRow(int row, const Assessment& assessment) {
    vcl::StringGrid& grid = *AsgAssessments;
    grid.addCheckBox(Select, row, false);
    // The id is handed to the grid as the object of the check-box cell, and getAssessmentOfRow
    // reads it back from that same cell.
    grid.setObject(Select, row, std::make_unique<TInteger>(assessment.assessmentId));
    grid.setCell(State, row, localizedText(assessmentStatusTextId(assessment.status)));
    grid.setCell(Startup, row, dateText(assessment.measurementsFrom));
    grid.setCell(Specialist, row, assessment.authorId ? getPersonnelName(*assessment.authorId) : QString());
    grid.setCell(Assistant, row,
                 assessment.assistantId ? getPersonnelName(*assessment.assistantId) : QString());
    grid.setCell(MeasurementsFrom, row, dateText(assessment.measurementsFrom));
    grid.setCell(MeasurementsTo, row, dateText(assessment.measurementsTo));
}

// Matches by the stored id, not by position, because fillGrid skips null entries: with a null
// first in the list, row 1 shows the second entry. A row without an id gives null.
Assessment* TFormAssessmentSelection::getAssessmentOfRow(int row) const {
    const TInteger* id = AsgAssessments->object<TInteger>(Select, row);
    if (!id || !assessments)
        return nullptr;
    for (Assessment* assessment : *assessments)
        if (assessment && assessment->assessmentId == id->value)
            return assessment;
    return nullptr;
}

QString TFormAssessmentSelection::getPersonnelName(std::int64_t userId) const {
    if (!personnel_)
        return QString();
    for (const User* user : personnel_->users)
        if (user && user->userId == userId)
            return userDisplayName(*user);
    return QString();
}

bool TFormAssessmentSelection::AsgAssessmentsCanEditCell(int col, int row) const {
    return AsgAssessments->hasCheckBox(col, row);
}

void TFormAssessmentSelection::AsgAssessmentsCheckBoxClick(int col, int row, bool checked) {
    // Unticking everything first makes the boxes act like radio buttons. This clears the clicked
    // box too, so it is ticked again below, but only if its row leads to an assessment.
    for (int r = 1; r < AsgAssessments->rowCount(); ++r)
        if (AsgAssessments->hasCheckBox(col, r))
            AsgAssessments->setChecked(col, r, false);
    selectedAssessmentId = 0;
    if (!checked)
        return;
    if (const Assessment* assessment = getAssessmentOfRow(row)) {
        selectedAssessmentId = assessment->assessmentId;
        selectedMeasurementsFrom = assessment->measurementsFrom;
        AsgAssessments->setChecked(col, row, true);
    }
}

void TFormAssessmentSelection::ButtonOKClick() {
    // Zero stands for nothing ticked: OK then only shows a hint and the window stays open.
    if (selectedAssessmentId != 0) {
        result = 1;
        close();
        return;
    }
    showMessageBox(QStringLiteral("form_prepare_devices_text14"), caption, DialogIcon::Information, true);
}

void TFormAssessmentSelection::ButtonCancelClick() {
    close();
}
