/*
 * Takes the user from reading the connected recorders to starting the run over the chosen ones.
 * FormShow starts a reader thread and a timer; the tick that finds the thread done stops the timer
 * and calls recordersRead, and showRows then turns the read data into rows_ and the grid. The
 * timer's enabled flag is also the reading state that refuses closing. Grid rows carry an index
 * into rows_, so sorting the grid leaves the order of rows_ alone. OK gathers the items afresh
 * from the rows on each click and hands them to a modal run window.
 */
#include "workflows/multiload/LoadSetupWindow.h"

#include "platform/vcl/Design.h"
#include "platform/vcl/StringGrid.h"
#include "platform/vcl/TInteger.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/UiThread.h"
#include "recorders/reading/TFormMeasurementSelection.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/controls/TFormProgress.h"
#include "shell/texts/TLocalizationHandler.h"
#include "workflows/multiload/DeviceLoadPipeline.h"
#include "workflows/multiload/LoadProgressWindow.h"

#include <QFontMetrics>
#include <algorithm>

using namespace multiload;

namespace {

// This column is also the sort key and carries the index objects that rowItem reads.
constexpr int serialColumn = 0;

} // namespace

LoadSetupWindow::LoadSetupWindow(QWidget* owner) : vcl::Form(owner) {
    TheReaderTimer = new vcl::Timer(this, 1000);
    TheReaderTimer->OnTimer = [this](QObject*) { TheReaderTimerOnTimer(); };
    // These are the program's defaults. setEnvironment replaces the whole structure, so its caller
    // must fill api, isValidStart and showWarning too.
    setupEnvironment_.api = &hw2Driver();
    setupEnvironment_.isValidStart = [](TDateTime start) { return common().isValidStartTime(start); };
    setupEnvironment_.showWarning = [](const QString& message, const QString& title) {
        showMessageBox(message, title, DialogIcon::Warning, false);
    };
}

LoadSetupWindow::~LoadSetupWindow() = default;

void LoadSetupWindow::FormShow() {
    setWindowTitle(localizedText(captionId()));
    // The buttons and the grid are still null while this base constructor runs, so their handlers
    // are tied at each showing.
    ButtonOK->OnClick = [this](QObject*) { ButtonOKClick(); };
    ButtonCancel->OnClick = [this](QObject*) { close(); };
    TheGrid->OnButtonClick = [this](int col, int row) { TheGridButtonClick(col, row); };
    TCommon::clearGrid(TheGrid);
    rows_.clear();
    centerOnScreen();
    // Posted, so it runs after the timer below is enabled. The check of reading() keeps the wait
    // window from opening when the recorders have been read by then.
    vcl::postToUiThread(
        [this] {
            if (!reading() || !FormProgress)
                return;
            FormProgress->setMarquee(true);
            FormProgress->setCaption(windowTitle());
            FormProgress->setTextId(QStringLiteral("form_multi_device_upload_text8"));
            FormProgress->show();
        },
        this);
    reader_.reset(new TNewMultiHartwatchReader(*setupEnvironment_.api));
    reader_->start();
    TheReaderTimer->setEnabled(true);
}

bool LoadSetupWindow::reading() const {
    return TheReaderTimer->enabled();
}

// The refusal also keeps FormClose from releasing the reader in the middle of its work.
bool LoadSetupWindow::FormCloseQuery() {
    return !reading();
}

void LoadSetupWindow::FormClose() {
    rows_.clear();
    TCommon::clearGrid(TheGrid);
    reader_.reset();
}

void LoadSetupWindow::TheReaderTimerOnTimer() {
    if (!reader_ || reader_->state() != vcl::Thread::Done)
        return;
    // Stop first: reading() must be false before recordersRead runs, so that the window can close
    // again and no further tick takes up the same result.
    TheReaderTimer->setEnabled(false);
    recordersRead();
}

void LoadSetupWindow::closeWaitWindow() {
    closeFormProgress();
}

// Needs a reader that has finished, because the rows are built from its infos. The warning about
// unreadable recorders comes last, when the readable ones already stand in the grid.
void LoadSetupWindow::showRows(const std::vector<ReserveeDevice*>& reservations, const QString& defaultPath) {
    SetupRows built = buildRows(reader_->infos(), reservations, setupEnvironment_.isValidStart, defaultPath);
    rows_ = std::move(built.rows);
    fillGrid();
    if (built.unreadable > 0) {
        setupEnvironment_.showWarning(
            fillPlaceholders(localizedText("form_multi_device_upload_text34"), {}, {built.unreadable}),
            windowTitle());
    }
}

void LoadSetupWindow::fillGrid() {
    TheGrid->beginUpdate();
    TCommon::clearGrid(TheGrid);
    int gridRow = 0;
    // Row 0 is left to the headings, so rows_[j] goes to grid row j + 1. With a rowCount of 2,
    // three rows fill grid row 1 and add rows 2 and 3.
    for (std::size_t j = 0; j < rows_.size(); ++j) {
        ++gridRow;
        if (gridRow >= TheGrid->rowCount())
            TheGrid->addRow();
        TheGrid->setObject(serialColumn, gridRow, std::make_unique<TInteger>(static_cast<std::int64_t>(j)));
        fillRow(rows_[j], gridRow);
    }
    if (gridRow > 0)
        TheGrid->sortByColumn(serialColumn);
    TheGrid->endUpdate();
    fitGrid();
}

// Gives null for a grid row without an index object, such as the heading, or with an index outside
// rows_. After sorting, grid row 1 may carry index 2 and then leads to rows_[2]. The pointer lasts
// only until rows_ is rebuilt or cleared.
SetupRow* LoadSetupWindow::rowItem(int gridRow) {
    const TInteger* index = TheGrid->object<TInteger>(serialColumn, gridRow);
    if (!index || index->value < 0 || index->value >= static_cast<std::int64_t>(rows_.size()))
        return nullptr;
    return &rows_[static_cast<std::size_t>(index->value)];
}

void LoadSetupWindow::addCellButton(int col, int gridRow) {
    const QString caption = localizedText("form_multi_device_upload_text12");
    // The designed width is the minimum; a longer translation widens the button.
    const int width = std::max(50, TheGrid->fontMetrics().horizontalAdvance(caption) + 14);
    if (!TheGrid->hasButton(col, gridRow))
        TheGrid->addButton(col, gridRow, width, 18, caption, Qt::AlignRight | Qt::AlignVCenter);
}

void LoadSetupWindow::fitGrid() {
    TheGrid->widenColumnsToTexts();
    int needed = 4;
    for (int col = 0; col < TheGrid->colCount(); ++col) {
        // Starting from the present width means that a column can only grow. A text of 40 pixels
        // beside a button of 74 needs 40 + 12 + 74 + 8 = 134.
        int widest = TheGrid->colWidth(col);
        for (int row = 0; row < TheGrid->rowCount(); ++row) {
            const int button = TheGrid->hasButton(col, row) ? TheGrid->buttonRect(col, row).width() + 8 : 0;
            widest = std::max(widest, TheGrid->fontMetrics().horizontalAdvance(TheGrid->cell(col, row)) + 12 +
                                          button);
        }
        TheGrid->setColWidth(col, widest);
        needed += widest;
    }
    if (needed > TheGrid->width()) {
        // Taken before the grid is resized, since its width changes then. Columns of 350 in a grid
        // of 300 need 354, so the grid, its box and the window grow by 54 and both buttons move
        // right by 54.
        const int extra = needed - TheGrid->width();
        TheGrid->resize(needed, TheGrid->height());
        // A grid inside a group box takes the box along.
        if (QWidget* box = TheGrid->parentWidget(); box && box != this)
            box->resize(box->width() + extra, box->height());
        setClientWidth(clientWidth() + extra);
        for (QWidget* button : {static_cast<QWidget*>(ButtonOK), static_cast<QWidget*>(ButtonCancel)})
            button->move(button->x() + extra, button->y());
    }
}

void LoadSetupWindow::chooseMeasurements(SetupRow& row, std::int64_t userId) {
    TFormMeasurementSelection* selection = setupEnvironment_.measurementSelection
                                               ? setupEnvironment_.measurementSelection
                                               : FormMeasurementSelection;
    if (!selection)
        return;
    // Kept as a copy, because takeSelection needs the choice from before the dialog as well as the
    // one after it. Any result other than 1 leaves the row as it was.
    const std::vector<SelectedLog> given = row.logsToLoad();
    selection->userId = userId;
    selection->logs = &row.device->logs;
    selection->selection = given;
    selection->showModal();
    if (selection->result == 1)
        row.takeSelection(userId, given, selection->selection, selection->loadedIds);
}

void LoadSetupWindow::ButtonOKClick() {
    std::vector<RecorderLoadItem> chosen = items();
    if (chosen.empty()) {
        showMessageBox(noItemsMessageId(), captionId(), DialogIcon::Information, true);
        return;
    }
    LoadProgressWindow* run = setupEnvironment_.run ? setupEnvironment_.run : programRun();
    if (!run)
        return;
    // The items must be in place before the modal show, which starts the run. After a run that did
    // not succeed this window stays open with its rows unchanged, so OK can be pressed again.
    run->items = std::move(chosen);
    run->showModal();
    if (run->succeeded)
        close();
}
