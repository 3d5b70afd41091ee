/*
 * Lists the connected recorders in a grid and sets their clocks or erases them, singly or all
 * together. Showing the window starts a reader thread; a timer polls it, takes its records over
 * and fills the rows, whose serial cells hold positions in that record list. A row action goes
 * from its button through the busy check to a search by serial, then to the driver. The pass over
 * all rows runs on a writer thread, polled the same way, and ends in a new reading. The clock
 * timer stands still during row actions and passes.
 */
#include "recorders/configuration/TFormMultiNewHartwatchConf.h"

#include "platform/vcl/Design.h"
#include "platform/vcl/ProgramEnd.h"
#include "platform/vcl/StringGrid.h"
#include "platform/vcl/TInteger.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/UiThread.h"
#include "recorders/NewHartwatchThreads.h"
#include "recorders/configuration/NewHartwatchConfErase.h"
#include "recorders/configuration/NewHartwatchConfFind.h"
#include "recorders/configuration/NewHartwatchConfLayout.h"
#include "recorders/configuration/NewHartwatchConfMessages.h"
#include "recorders/configuration/NewHartwatchConfMulti.h"
#include "recorders/configuration/TFormNewHartwatchConf.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/controls/TFormProgress.h"
#include "shell/texts/TLocalizationHandler.h"

#include <algorithm>

TFormMultiNewHartwatchConf* FormMultiNewHartwatchConf = nullptr;

namespace {

// These are text ids, not texts. The same id is translated for a button caption and passed on as
// an id for a message title.
const QString syncTitle = QStringLiteral("form_multi_config_tool_text9");
const QString clearTitle = QStringLiteral("form_multi_config_tool_text8");
const QString syncAndClearTitle = QStringLiteral("form_multi_config_tool_text13");
const char* const headers[] = {"form_multi_config_tool_text2", "form_multi_config_tool_text3",
                               "form_multi_config_tool_text4", "form_multi_config_tool_text5",
                               "form_multi_config_tool_text6"};

} // namespace

TFormMultiNewHartwatchConf::TFormMultiNewHartwatchConf(QWidget* owner) : vcl::Form(owner) {
    setObjectName(QStringLiteral("FormMultiNewHartwatchConf"));
    setClientSize(694, 276);
    // The default environment can be replaced by setEnvironment, but device() builds its reader
    // from the driver once and keeps it, so a replacement has to come before the first use of
    // device().
    environment_ = programEnvironment();

    HVMLabel1 = vcl::create<THVMLabel>(this, "HVMLabel1", {8, 8, 678, 17},
                                       QStringLiteral("form_multi_config_tool_text1"));
    TheGrid = vcl::create<vcl::StringGrid>(this, "TheGrid", {8, 32, 678, 200});
    TheGrid->setColCount(5);
    TheGrid->setRowCount(2);
    const int widths[] = {130, 200, 150, 170, 90};
    for (int col = 0; col < 5; ++col) {
        TheGrid->setColWidth(col, widths[col]);
        TheGrid->setSortStyle(col, vcl::SortStyle::AlphaNumericNoCase);
    }
    TheGrid->setEditing(true);
    // The header row and the serial and battery columns refuse editing. OnGetEditorType below asks
    // this rule, so a cell that may be edited gets a button and the others get no editor.
    TheGrid->OnCanEditCell = [](int col, int row) {
        return row > 0 && (col == ClockColumn || col == MemoryColumn || col == OpenColumn);
    };
    TheGrid->OnGetEditorType = [this](int col, int row) {
        return TheGrid->canEditCell(col, row) ? vcl::CellEditor::Button : vcl::CellEditor::None;
    };
    TheGrid->OnButtonClick = [this](int col, int row) { TheGridButtonClick(col, row); };
    ButtonMultiSyncAndClear = vcl::create<THVMButton>(this, "ButtonMultiSyncAndClear", {8, 243, 200, 25},
                                                      QStringLiteral("form_multi_config_tool_text10"));
    ButtonClose =
        vcl::create<THVMButton>(this, "ButtonClose", {611, 243, 75, 25}, QStringLiteral("gen_button_close"));
    ButtonClose->setDefault(true);
    setCancelButton(ButtonClose);
    LoadTimer = new vcl::Timer(this, 1000);
    ClockTimer = new vcl::Timer(this, 1000);
    WriteTimer = new vcl::Timer(this, 1000);

    LoadTimer->OnTimer = [this](QObject*) { OnLoadTimer(); };
    ClockTimer->OnTimer = [this](QObject*) { OnClockTimer(); };
    WriteTimer->OnTimer = [this](QObject*) { OnWriteTimer(); };
    ButtonMultiSyncAndClear->OnClick = [this](QObject*) { ButtonMultiSyncAndClearClick(); };
    ButtonClose->OnClick = [this](QObject*) { close(); };
}

TFormMultiNewHartwatchConf::~TFormMultiNewHartwatchConf() = default;

// The configuration window stays null here, and openRow then takes the program's instance at the
// moment of the click. That instance may therefore be created after this window.
TFormMultiNewHartwatchConf::Environment TFormMultiNewHartwatchConf::programEnvironment() const {
    return {&hw2Driver(), [] { return common().now(); }, [] { return ::tickCount(); }, nullptr};
}

// Built on first use, which may be hasSeveralDevices before the window is shown, and kept until
// FormClose drops it.
TNewHartwatchReader& TFormMultiNewHartwatchConf::device() {
    if (!device_)
        device_ = std::make_unique<TNewHartwatchReader>(*environment_.api);
    return *device_;
}

bool TFormMultiNewHartwatchConf::hasSeveralDevices() {
    return device().getDeviceCount() > 1;
}

// Texts are set at each showing, so they follow the current language. Sizes depend on those texts
// and the position on the size, hence the order: texts, widths, fitGrid, centring. Reading starts
// last.
void TFormMultiNewHartwatchConf::FormShow() {
    setWindowTitle(localizedText("form_hartwatch_conf_text0"));
    for (int col = 0; col < 5; ++col)
        TheGrid->setCell(col, 0, localizedText(headers[col]));
    hw2conf::widenToText(HVMLabel1);
    hw2conf::widenToText(ButtonMultiSyncAndClear);
    TheGrid->autoSizeColumns(true, 12);
    fitGrid();
    centerOnScreen();
    loadDevices();
}

// The two timers double as state: each is enabled when its worker starts and disabled by the tick
// that finds the worker done. Starting a worker without its timer would leave the row actions
// open.
bool TFormMultiNewHartwatchConf::busy() const {
    return LoadTimer->enabled() || WriteTimer->enabled();
}

void TFormMultiNewHartwatchConf::enableActions(bool enabled) {
    TheGrid->setEnabled(enabled);
    ButtonMultiSyncAndClear->setEnabled(enabled);
}

// Once the program is ending no reading pass starts: the window's loop has ended already. The rows
// keep showing their records until the pass has ended, without actions.
void TFormMultiNewHartwatchConf::loadDevices() {
    if (vcl::programEndRequested())
        return;
    // The former worker is released in a step of its own, before the next one is constructed on
    // the same driver.
    reader_.reset();
    reader_.reset(new TNewMultiHartwatchReader(*environment_.api));
    reader_->start();
    LoadTimer->setEnabled(true);
    enableActions(false);
    // The progress window is posted, so it appears after the current handler, such as FormShow,
    // has returned. The timer is tested again because the pass may be over by then; a progress
    // window shown after that would have nothing left to close it.
    vcl::postToUiThread(
        [this] {
            if (LoadTimer->enabled())
                showProgress(QString(), QStringLiteral("form_multi_config_tool_text11"));
        },
        this);
}

// An empty caption id stands for this window's own title. Without a progress window the pass runs
// on unseen.
void TFormMultiNewHartwatchConf::showProgress(const QString& captionId, const QString& textId) {
    if (!FormProgress)
        return;
    FormProgress->setMarquee(true);
    if (captionId.isEmpty())
        FormProgress->setCaption(windowTitle());
    else
        FormProgress->setCaptionId(captionId);
    FormProgress->setTextId(textId);
    FormProgress->show();
}

void TFormMultiNewHartwatchConf::closeProgress() {
    closeFormProgress();
}

// Ticks before the worker is done change nothing. The timer goes off first, because the message
// box at the end handles events and a further tick would take the records a second time.
void TFormMultiNewHartwatchConf::OnLoadTimer() {
    if (!reader_ || reader_->state() != vcl::Thread::Done)
        return;
    LoadTimer->setEnabled(false);
    closeProgress();
    // The former records die here while the cells still hold positions in the old list, so
    // fillGrid has to follow before anything calls record().
    records_ = reader_->takeInfos();
    fillGrid();
    enableActions(true);
    ClockTimer->setEnabled(true);
    // The number is put in by hand, so the box gets finished text instead of ids, which is what
    // the last argument false says. With 3 unreadable recorders, %d becomes 3.
    if (const int unreadable = hw2conf::unreadableCount(records_); unreadable > 0) {
        QString message = localizedText("form_multi_config_tool_text12");
        message.replace(QStringLiteral("%d"), QString::number(unreadable));
        showMessageBox(message, localizedText("form_hartwatch_conf_text0"), DialogIcon::Warning, false);
    }
}

// Unreadable records get no row, so row and record numbers drift apart: with records 0 and 2
// readable and 1 not, rows 1 and 2 hold the positions 0 and 2. Sorting moves rows as well, which
// is why the position is kept in the serial cell and not derived from the row number.
void TFormMultiNewHartwatchConf::fillGrid() {
    TheGrid->beginUpdate();
    TCommon::clearGrid(TheGrid);
    int row = 0;
    for (std::size_t i = 0; i < records_.size(); ++i) {
        if (!records_[i]->ok)
            continue;
        ++row;
        // Row 0 is the header. With a row count of 2 the first record fits into row 1, and the
        // second, at row 2, adds a row.
        if (row >= TheGrid->rowCount())
            TheGrid->addRow();
        TheGrid->setObject(SerialColumn, row, std::make_unique<TInteger>(static_cast<std::int64_t>(i)));
        // showRow finds its record through the object set just above, so it can't come earlier.
        showRow(row);
        addRowButton(ClockColumn, row, 60, localizedText(syncTitle), Qt::AlignRight);
        addRowButton(MemoryColumn, row, 50, localizedText(clearTitle), Qt::AlignRight);
        addRowButton(OpenColumn, row, 50, localizedText("form_multi_config_tool_text7"), Qt::AlignHCenter);
    }
    if (row > 0) {
        for (int r = 1; r <= row; ++r) {
            TheGrid->setCellAlignment(MemoryColumn, r, Qt::AlignCenter);
            TheGrid->setCellAlignment(BatteryColumn, r, Qt::AlignCenter);
        }
        TheGrid->sortByColumn(SerialColumn);
    }
    TheGrid->autoSizeColumns(true, 12);
    TheGrid->endUpdate();
    fitGrid();
}

// A caption 70 pixels wide with a designed width of 60 gives a button of 84; one of 30 pixels
// gives 44 and so stays at 60.
void TFormMultiNewHartwatchConf::addRowButton(int col, int row, int designedWidth, const QString& caption,
                                              Qt::Alignment alignment) {
    // The designed width is the minimum; longer translations widen the button.
    const int width = std::max(designedWidth, TheGrid->fontMetrics().horizontalAdvance(caption) + 14);
    TheGrid->addButton(col, row, width, 18, caption, alignment);
}

// The grid grows and doesn't shrink back: the designed columns add up to 740, with the frame 744,
// which beats the designed 678. The window has to grow before the Close button is placed, since
// the button is measured from the right edge: 694 - 8 - 75 = 611 at the designed size.
void TFormMultiNewHartwatchConf::fitGrid() {
    int columns = 0;
    for (int col = 0; col < TheGrid->colCount(); ++col)
        columns += TheGrid->colWidth(col);
    const int frame = 4;
    TheGrid->resize(std::max(TheGrid->width(), columns + frame), TheGrid->height());
    hw2conf::growToChildren(this);
    ButtonClose->move(clientWidth() - 8 - ButtonClose->width(), ButtonClose->y());
}

// Null for a row without a position, such as the header, or with one outside the list. The list
// owns the record, so the pointer holds until the next pass replaces the records or the window
// closes.
NewHartwatchMultiInfo* TFormMultiNewHartwatchConf::record(int row) const {
    const TInteger* position = TheGrid->object<TInteger>(SerialColumn, row);
    if (!position || position->value < 0 || position->value >= static_cast<std::int64_t>(records_.size()))
        return nullptr;
    return records_[static_cast<std::size_t>(position->value)].get();
}

// The position is written back to the record, so the next search for this row is handed the place
// where the recorder was last found.
std::optional<int> TFormMultiNewHartwatchConf::findRowRecorder(NewHartwatchMultiInfo& row,
                                                               const QString& titleId) {
    const std::optional<int> index =
        hw2conf::findShownRecorder(device(), row.info.serial, row.deviceIndex, titleId);
    if (index)
        row.deviceIndex = *index;
    return index;
}

void TFormMultiNewHartwatchConf::showRow(int row) {
    const NewHartwatchMultiInfo* r = record(row);
    if (!r)
        return;
    TheGrid->setCell(SerialColumn, row, r->info.serial);
    TheGrid->setCell(ClockColumn, row,
                     hw2conf::recorderClockNow(*r, environment_.tickCount()).toDisplayText());
    TheGrid->setCell(MemoryColumn, row, hw2conf::multiMemoryText(*r));
    TheGrid->setCell(BatteryColumn, row, QString::number(r->info.batteryLevel));
}

// Recomputes the clocks from the records and the tick count and writes the clock cells alone; the
// recorders aren't read again.
void TFormMultiNewHartwatchConf::OnClockTimer() {
    for (int row = 1; row < TheGrid->rowCount(); ++row) {
        if (const NewHartwatchMultiInfo* r = record(row))
            TheGrid->setCell(ClockColumn, row,
                             hw2conf::recorderClockNow(*r, environment_.tickCount()).toDisplayText());
    }
}

// The row actions dereference record(row) without a test of their own, relying on the one made
// here.
void TFormMultiNewHartwatchConf::TheGridButtonClick(int col, int row) {
    if (busy() || !record(row))
        return;
    switch (col) {
    case ClockColumn:
        syncRow(row);
        break;
    case MemoryColumn:
        clearRow(row);
        break;
    case OpenColumn:
        openRow(row);
        break;
    default:
        break;
    }
}

void TFormMultiNewHartwatchConf::syncRow(int row) {
    ClockTimer->setEnabled(false);
    NewHartwatchMultiInfo& chosen = *record(row);
    const std::optional<int> index = findRowRecorder(chosen, syncTitle);
    // Without an index the driver call is skipped, and the early return below stays silent because
    // findRowRecorder has already told the user.
    const bool synced = index && hw2conf::syncRecorder(device(), *index, chosen, environment_.now(),
                                                       environment_.tickCount());
    if (synced)
        showRow(row);
    ClockTimer->setEnabled(true);
    if (!index)
        return;
    if (synced)
        showMessageBox(QStringLiteral("form_multi_config_tool_text18"), syncTitle, DialogIcon::Information,
                       true);
    else
        hw2conf::showConnectionError(syncTitle);
}

// The erase runs on a worker; the program's end request ends the wait, and then nothing is shown.
void TFormMultiNewHartwatchConf::clearRow(int row) {
    if (!hw2conf::confirm(QStringLiteral("form_hartwatch_conf_text22"), clearTitle))
        return;
    // A copy, because the record it comes from may be replaced during the wait for the worker.
    const QString serial = record(row)->info.serial;
    ClockTimer->setEnabled(false);
    const std::optional<int> index = findRowRecorder(*record(row), clearTitle);
    if (!index) {
        ClockTimer->setEnabled(true);
        return;
    }
    const hw2conf::ClearOutcome outcome = hw2conf::clearOnWorker(*environment_.api, *index, serial, false);
    // The clock timer stays off on this path.
    if (outcome == hw2conf::ClearOutcome::Ended)
        return;
    // The row is looked up again: the events of the wait may have refilled the grid.
    NewHartwatchMultiInfo* cleared = record(row);
    // Row number and serial must both still match. If the row shows another recorder by now, its
    // record stays as it is, though the erase is still reported.
    if (outcome == hw2conf::ClearOutcome::Cleared && cleared && cleared->info.serial == serial) {
        hw2conf::markCleared(*cleared);
        showRow(row);
    }
    ClockTimer->setEnabled(true);
    if (outcome == hw2conf::ClearOutcome::Cleared)
        showMessageBox(QStringLiteral("form_multi_config_tool_text19"), clearTitle, DialogIcon::Information,
                       true);
    else
        hw2conf::showConnectionError(clearTitle);
}

void TFormMultiNewHartwatchConf::openRow(int row) {
    TFormNewHartwatchConf* configuration =
        environment_.configuration ? environment_.configuration : FormNewHartwatchConf;
    ClockTimer->setEnabled(false);
    const QString serial = record(row)->info.serial;
    const std::optional<int> index =
        configuration ? findRowRecorder(*record(row), QStringLiteral("form_hartwatch_conf_text0"))
                      : std::nullopt;
    // A missing configuration window leaves the index empty, so the test stops before the pointer
    // is used.
    if (!index || !configuration->connectDevice(*index, serial)) {
        ClockTimer->setEnabled(true);
        return;
    }
    configuration->showModal();
    // The configuration window may have changed the recorder, so all rows are read anew. The clock
    // timer comes back on when that pass ends.
    loadDevices();
}

void TFormMultiNewHartwatchConf::ButtonMultiSyncAndClearClick() {
    if (busy() || !hw2conf::confirm(QStringLiteral("form_multi_config_tool_text14"), syncAndClearTitle))
        return;
    // The writer gets the serials of the rows, so a recorder that couldn't be read, or was
    // connected after the reading, isn't on its list.
    std::vector<QString> serials;
    for (int row = 1; row < TheGrid->rowCount(); ++row) {
        if (const NewHartwatchMultiInfo* r = record(row))
            serials.push_back(r->info.serial);
    }
    ClockTimer->setEnabled(false);
    writer_.reset();
    writer_.reset(new TNewMultiHartwatchWriter(*environment_.api));
    // The list must be complete before start(), as the worker runs on its own thread from then on.
    writer_->serials = std::move(serials);
    writer_->start();
    WriteTimer->setEnabled(true);
    enableActions(false);
    showProgress(syncAndClearTitle, QStringLiteral("form_multi_config_tool_text15"));
}

// The timer is stopped before the message box opens: the writer stays done, so another tick during
// the box would open a second one. The failure count is read after the worker has ended. Either
// outcome leads to a new reading, which also enables the actions again.
void TFormMultiNewHartwatchConf::OnWriteTimer() {
    if (!writer_ || writer_->state() != vcl::Thread::Done)
        return;
    WriteTimer->setEnabled(false);
    closeProgress();
    if (writer_->failureCount == 0)
        showMessageBox(QStringLiteral("form_multi_config_tool_text16"), syncAndClearTitle,
                       DialogIcon::Information, true);
    else
        showMessageBox(QStringLiteral("form_multi_config_tool_text17"), syncAndClearTitle,
                       DialogIcon::Warning, true);
    loadDevices();
}

// Refuses to close while a worker is polled, so FormClose doesn't release one in the middle of its
// pass.
bool TFormMultiNewHartwatchConf::FormCloseQuery() {
    return !LoadTimer->enabled() && !WriteTimer->enabled();
}

// The clock stops first and the grid is emptied before the records its cells point into. Dropping
// the device makes the next showing start with a new reader.
void TFormMultiNewHartwatchConf::FormClose() {
    ClockTimer->setEnabled(false);
    TCommon::clearGrid(TheGrid);
    records_.clear();
    reader_.reset();
    writer_.reset();
    device_.reset();
}
