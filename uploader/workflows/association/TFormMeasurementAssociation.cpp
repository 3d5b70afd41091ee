/*
 * Lets the user move measurements between an offered and a chosen grid and stores the chosen set
 * on the service. The header records are owned in one list while the grids hold display texts and
 * ids, so a move reads ids from one grid and rebuilds rows in the other from the records. OK
 * gathers the right grid's ids, checks span and overlap, then starts an asynchronous save. While
 * it runs the buttons are disabled and closing is refused; success closes the window, failure
 * leaves it open, and closing notifies the caller.
 */
#include "workflows/association/TFormMeasurementAssociation.h"

#include "platform/vcl/Design.h"
#include "platform/vcl/StringGrid.h"
#include "platform/vcl/TInteger.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/controls/TFormProgress.h"
#include "shell/texts/TLocalizationHandler.h"
#include "webservice/ServerRecords.h"
#include "webservice/failuretext/ServiceErrorBox.h"
#include "workflows/association/GridColumns.h"
#include "workflows/association/MeasurementChecks.h"
#include "workflows/association/ThreadedAssociationServices.h"

#include <QAbstractItemView>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>

TFormMeasurementAssociation* FormMeasurementAssociation = nullptr;

namespace {

const QString associationCaption = QStringLiteral("form_measurement_association_text1");

enum MeasurementColumn { StartTime, Duration, EndTime, MeasurementColumnCount };
const char* const measurementHeaderIds[MeasurementColumnCount] = {"gen_start_time", "gen_duration",
                                                                  "gen_end_time"};

const std::vector<int> uploadedWidths = {121, 80, 120};
const std::vector<int> assessmentWidths = {121, 80, 118};

// The grids are told apart by object name, so renaming the left grid in the constructor must be
// repeated here, or it gets the right grid's widths.
const std::vector<int>& designedWidths(const vcl::StringGrid& grid) {
    return grid.objectName() == QLatin1String("AsgUploadedMeasurements") ? uploadedWidths : assessmentWidths;
}

vcl::StringGrid* measurementGrid(QWidget* parent, const char* name) {
    auto* grid = vcl::create<vcl::StringGrid>(parent, name, {8, 18, 352, 152});
    grid->setColCount(MeasurementColumnCount);
    const std::vector<int>& widths = designedWidths(*grid);
    for (int col = 0; col < MeasurementColumnCount; ++col)
        grid->setColWidth(col, widths[std::size_t(col)]);
    // Whole rows are selected, and extended selection lets the user mark several, so one arrow
    // click can move a group.
    grid->setRowSelect(true);
    grid->table()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return grid;
}

// The arguments of one save; they stay alive until its continuations have gone.
struct SaveRequest {
    // These are copies of the form's values, because the service is given pointers to them and may
    // still need them after the OK click has returned.
    std::int64_t assessmentId = 0;
    std::vector<std::int64_t> measurementIds;
};

} // namespace

TFormMeasurementAssociation::TFormMeasurementAssociation(QWidget* owner)
    : vcl::Form(owner), services_(&ThreadedAssociationServices::global()) {
    setObjectName(QStringLiteral("FormMeasurementAssociation"));
    setClientSize(844, 301);

    GroupBoxMeasurements = vcl::create<THVMGroupBox>(this, "GroupBoxMeasurements", {8, 6, 828, 256},
                                                     QStringLiteral("form_measurement_association_text6"));
    LabelInstruction = vcl::create<THVMLabel>(GroupBoxMeasurements, "LabelInstruction", {10, 18, 808, 46},
                                              QStringLiteral("form_measurement_association_text5"));
    LabelInstruction->setWordWrap(true);
    LabelInstruction->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    GroupBoxUploadedMeasurements =
        vcl::create<THVMGroupBox>(GroupBoxMeasurements, "GroupBoxUploadedMeasurements", {10, 70, 368, 178},
                                  QStringLiteral("form_measurement_association_text7"));
    AsgUploadedMeasurements = measurementGrid(GroupBoxUploadedMeasurements, "AsgUploadedMeasurements");
    GroupBoxAssessmentMeasurements =
        vcl::create<THVMGroupBox>(GroupBoxMeasurements, "GroupBoxAssessmentMeasurements", {450, 70, 368, 178},
                                  QStringLiteral("form_measurement_association_text8"));
    AsgAssessmentMeasurements = measurementGrid(GroupBoxAssessmentMeasurements, "AsgAssessmentMeasurements");

    ButtonAdd = vcl::create<vcl::Button>(GroupBoxMeasurements, "ButtonAdd", {386, 124, 56, 25});
    ButtonAdd->setText(QStringLiteral(">>"));
    ButtonAdd->OnClick = [this](QObject*) { moveRows(*AsgUploadedMeasurements, *AsgAssessmentMeasurements); };
    ButtonRemove = vcl::create<vcl::Button>(GroupBoxMeasurements, "ButtonRemove", {386, 164, 56, 25});
    ButtonRemove->setText(QStringLiteral("<<"));
    ButtonRemove->OnClick = [this](QObject*) {
        moveRows(*AsgAssessmentMeasurements, *AsgUploadedMeasurements);
    };

    ButtonOK = vcl::create<THVMBitBtn>(this, "ButtonOK", {680, 269, 75, 25}, QStringLiteral("gen_button_ok"));
    ButtonOK->setDefault(true);
    ButtonOK->OnClick = [this](QObject*) { ButtonOKClick(); };
    ButtonCancel = vcl::create<THVMBitBtn>(this, "ButtonCancel", {761, 269, 75, 25},
                                           QStringLiteral("gen_button_cancel"));
    ButtonCancel->OnClick = [this](QObject*) { close(); };
    setCancelButton(ButtonCancel);
}

TFormMeasurementAssociation::~TFormMeasurementAssociation() {
    clear();
}

void TFormMeasurementAssociation::setMeasurements(std::vector<RriHeader> offered,
                                                  std::vector<RriHeader> associated) {
    clear();
    auto keep = [this](std::vector<RriHeader>& headers) {
        std::vector<const RriHeader*> kept;
        for (RriHeader& header : headers) {
            // Each header gets its own heap object, so the pointers collected in kept, and those
            // findHeader returns later, do not move when allHeaders_ grows.
            allHeaders_.push_back(std::make_unique<RriHeader>(std::move(header)));
            kept.push_back(allHeaders_.back().get());
        }
        return kept;
    };
    addRows(*AsgUploadedMeasurements, keep(offered));
    addRows(*AsgAssessmentMeasurements, keep(associated));
}

void TFormMeasurementAssociation::clear() {
    allHeaders_.clear();
    TCommon::clearGrid(AsgUploadedMeasurements);
    TCommon::clearGrid(AsgAssessmentMeasurements);
}

void TFormMeasurementAssociation::FormShow() {
    setWindowTitle(localizedText(associationCaption));
    for (vcl::StringGrid* grid : {AsgUploadedMeasurements, AsgAssessmentMeasurements})
        for (int col = 0; col < MeasurementColumnCount; ++col)
            grid->setCell(col, 0, localizedText(measurementHeaderIds[col]));
    fitColumns(*AsgUploadedMeasurements, uploadedWidths);
    fitColumns(*AsgAssessmentMeasurements, assessmentWidths);
    // Reset at each show, so that a cancel is not taken for a stored set because of an earlier
    // save.
    saved = false;
    ButtonOK->setFocus();
    centerOnScreen();
}

bool TFormMeasurementAssociation::FormCloseQuery() {
    // A save that has started ends in a stored set or a failure; closing before it would leave the
    // caller not knowing which.
    return !saving_;
}

void TFormMeasurementAssociation::FormClose() {
    // The replies are reset and the buttons enabled before the caller is told, so its handler
    // meets a form that is no longer saving.
    replies_.reset();
    setSaving(false);
    if (OnAssociationComplete)
        OnAssociationComplete(this);
}

// Returns ids in row order. Row 0 is the header, and a row with an empty start time is the blank
// placeholder of an empty grid, so neither yields an id.
std::vector<std::int64_t> TFormMeasurementAssociation::collectIds(const vcl::StringGrid& grid,
                                                                  bool selectedOnly) const {
    const std::vector<int> selected = grid.selectedRows();
    std::vector<std::int64_t> ids;
    for (int row = 1; row < grid.rowCount(); ++row) {
        if (grid.cell(StartTime, row).isEmpty())
            continue;
        if (selectedOnly && std::find(selected.begin(), selected.end(), row) == selected.end())
            continue;
        if (const TInteger* id = grid.object<TInteger>(StartTime, row))
            ids.push_back(id->value);
    }
    return ids;
}

void TFormMeasurementAssociation::removeRows(vcl::StringGrid& grid, const std::vector<std::int64_t>& ids) {
    // Runs from the bottom up, because a removed row shifts those beneath it and a downward loop
    // would skip one.
    for (int row = grid.rowCount() - 1; row >= 1; --row) {
        const TInteger* id = grid.object<TInteger>(StartTime, row);
        if (!id || std::find(ids.begin(), ids.end(), id->value) == ids.end())
            continue;
        grid.deleteObject(StartTime, row);
        // A count of 2 means the header and one data row, which is blanked rather than removed.
        // Taking both data rows out of a three-row grid removes row 2, then finds the count at 2
        // and empties row 1.
        if (grid.rowCount() == 2) {
            for (int col = 0; col < MeasurementColumnCount; ++col)
                grid.setCell(col, row, QString());
        } else {
            grid.removeRow(row);
        }
    }
}

const RriHeader* TFormMeasurementAssociation::findHeader(std::int64_t id) const {
    for (const auto& header : allHeaders_)
        if (header->measurementId == id)
            return header.get();
    return nullptr;
}

void TFormMeasurementAssociation::addRows(vcl::StringGrid& grid,
                                          const std::vector<const RriHeader*>& headers) {
    grid.beginUpdate();
    for (const RriHeader* header : headers) {
        // The last row is reused while its duration is blank, otherwise a new one is added. Two
        // headers put into an emptied grid fill row 1 first, then find it occupied and create row
        // 2.
        if (!grid.cell(Duration, grid.rowCount() - 1).isEmpty())
            grid.addRow();
        const int row = grid.rowCount() - 1;
        grid.setCell(StartTime, row, header->startTime.toDisplayText());
        grid.setObject(StartTime, row, std::make_unique<TInteger>(header->measurementId));
        grid.setCell(Duration, row, TCommon::msToTimeText(header->dataSum));
        // The end is computed as the start plus dataSum milliseconds: with 5400000, a start at
        // 10:00 gives an end at 11:30.
        grid.setCell(EndTime, row,
                     (header->startTime + TCommon::msToDateTime(header->dataSum)).toDisplayText());
    }
    fitColumns(grid, designedWidths(grid));
    grid.endUpdate();
}

void TFormMeasurementAssociation::moveRows(vcl::StringGrid& source, vcl::StringGrid& target) {
    // The ids must be read before the rows go, as removeRows deletes the objects that carry them.
    const std::vector<std::int64_t> ids = collectIds(source, true);
    removeRows(source, ids);
    std::vector<const RriHeader*> headers;
    for (std::int64_t id : ids)
        if (const RriHeader* header = findHeader(id))
            headers.push_back(header);
    addRows(target, headers);
    // The selection is dropped because the row numbers it referred to may now belong to other
    // measurements.
    source.unselectRows();
}

void TFormMeasurementAssociation::ButtonOKClick() {
    if (saving_)
        return;
    selectedIds = collectIds(*AsgAssessmentMeasurements, false);
    std::vector<const RriHeader*> chosen;
    for (std::int64_t id : selectedIds)
        if (const RriHeader* header = findHeader(id))
            chosen.push_back(header);
    // Span is checked before overlap, so a set that breaks both rules gets only the span message,
    // and nothing is sent.
    if (!spansLessThanFourWeeks(chosen)) {
        showMessage(QStringLiteral("form_measurement_association_text10"));
        return;
    }
    if (!noneOverlap(chosen)) {
        showMessage(QStringLiteral("form_measurement_association_text9"));
        return;
    }
    saveAssociation();
}

void TFormMeasurementAssociation::saveAssociation() {
    // With showMessages off, the progress window and the success message are left out, but the
    // rule messages and the failure box still appear.
    if (showMessages && FormProgress) {
        FormProgress->setCaptionId(associationCaption);
        FormProgress->setTextId(QStringLiteral("form_measurement_association_text15"));
        FormProgress->setMarquee(true);
        FormProgress->show();
    }
    auto request = std::make_shared<SaveRequest>(SaveRequest{assessmentId, selectedIds});
    // Set before the call, so that a reply arriving at any moment finds the flag up and its own
    // setSaving(false) comes last.
    setSaving(true);
    const bool started = services_->setAssessmentMeasurements(
        &request->assessmentId, &request->measurementIds,
        replies_.bind(request, [this](SaveRequest&) { onAssociationSaved(); }),
        replies_.bind(request, [this](SaveRequest&) { onAssociationFailed(); }));
    // Another call holds the service: the save fails as a failed call does.
    if (!started)
        QTimer::singleShot(0, this, replies_.bind(request, [this](SaveRequest&) { onAssociationFailed(); }));
}

void TFormMeasurementAssociation::onAssociationSaved() {
    closeFormProgress();
    // The flag has to drop before close(), which FormCloseQuery would otherwise refuse. saved must
    // be set by then too, because FormClose runs the caller's handler.
    setSaving(false);
    saved = true;
    if (showMessages)
        showMessage(QStringLiteral("form_measurement_association_text11"));
    // With the window hidden there is no close to trigger the handler, so it is called directly.
    if (isVisible())
        close();
    else if (OnAssociationComplete)
        OnAssociationComplete(this);
}

// The window stays open with its grids unchanged and the buttons enabled again, so the same set
// can be sent once more or the work cancelled.
void TFormMeasurementAssociation::onAssociationFailed() {
    closeFormProgress();
    setSaving(false);
    showWebServiceErrorBox(services_->lastFailure());
}

// Flag and buttons change together: saving_ blocks a second save and a close, while the disabled
// arrows keep the right grid equal to the set being sent.
void TFormMeasurementAssociation::setSaving(bool saving) {
    saving_ = saving;
    for (QWidget* control : {static_cast<QWidget*>(ButtonOK), static_cast<QWidget*>(ButtonAdd),
                             static_cast<QWidget*>(ButtonRemove), static_cast<QWidget*>(ButtonCancel)})
        control->setEnabled(!saving);
}

void TFormMeasurementAssociation::showMessage(const QString& textId) {
    showMessageBox(textId, associationCaption, DialogIcon::Information, true);
}
