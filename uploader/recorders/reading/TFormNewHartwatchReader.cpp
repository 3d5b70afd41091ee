/*
 * Reads one connected HW2 recorder in a modal show, as a chain of steps driven from the
 * user-interface thread. FormShow() lists the logs and ButtonOKClick() starts the driver's worker.
 * Timer handlers then poll for its end, start the ResultBuilder that merges and filters, and after
 * it, if backups are wanted, the exporter. stage_ names the running step and, with the timers,
 * keeps the window from closing too early. detectDevice() has to come before read(), because the
 * serial it stores in facts_ ties listing, reading and erasing to one recorder. deleteLogs()
 * judges by what the last show left in list_, dropped_ and readFinished_.
 */
#include "recorders/reading/TFormNewHartwatchReader.h"

#include "files/ThreadedSdfExporter.h"
#include "platform/vcl/Cursor.h"
#include "platform/vcl/Design.h"
#include "platform/vcl/StringGrid.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/UiThread.h"
#include "platform/vcl/WorkerWait.h"
#include "recorders/DBApiMergeOptions.h"
#include "recorders/reading/Hw2Detection.h"
#include "recorders/reading/LogGrid.h"
#include "recorders/reading/ReaderBoxes.h"
#include "recorders/reading/ReaderWindowParts.h"
#include "recorders/reading/StreamedBackups.h"
#include "recorders/reading/WholeErase.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/options/DBApi.h"
#include "shell/texts/TLocalizationHandler.h"

#include <QApplication>
#include <QProgressBar>

TFormNewHartwatchReader* FormNewHartwatchReader = nullptr;

namespace {

// Once a worker reports its last step, the window looks again at once instead of a second later.
constexpr int pollIntervalMs = 1000;
constexpr int finishingPollIntervalMs = 5;

TFormNewHartwatchReader::Environment newHartwatchReaderEnvironment() {
    // Static, because the environment keeps only its address, which has to stay valid after this
    // function returns.
    static DBApiMergeOptions mergeOptions;
    TFormNewHartwatchReader::Environment environment;
    environment.api = &hw2Driver();
    environment.options = &dbApi();
    environment.mergeOptions = &mergeOptions;
    environment.standardBias = &reading::systemStandardBias;
    environment.isValidStart = &reading::programValidStart;
    environment.backupFolder = &reading::programBackupFolder;
    return environment;
}

} // namespace

TFormNewHartwatchReader::TFormNewHartwatchReader(QWidget* owner) : vcl::Form(owner) {
    setObjectName(QStringLiteral("FormNewHartwatchReader"));
    setClientSize(553, 416);

    HVMLabelText2 = vcl::create<THVMLabel>(this, "HVMLabelText2", {16, 16, 400, 60},
                                           QStringLiteral("form_hartwatch_reader_text12"));
    HVMLabelText2->setWordWrap(true);
    ProgressBar = vcl::create<QProgressBar>(this, "ProgressBar", {16, 84, 400, 17});
    // With minimum and maximum both 0, Qt draws a busy bar instead of a percentage.
    ProgressBar->setRange(0, 0);
    ProgressBar->setTextVisible(false);

    HVMGroupBoxMeasurements = vcl::create<THVMGroupBox>(this, "HVMGroupBoxMeasurements", {8, 8, 537, 262},
                                                        QStringLiteral("form_hartwatch_reader_text11"));
    AdvStringGridLogs =
        vcl::create<vcl::StringGrid>(HVMGroupBoxMeasurements, "AdvStringGridLogs", {8, 22, 521, 200});
    logGrid_ = std::make_unique<LogGrid>(*AdvStringGridLogs);
    AdvStringGridLogs->OnDateTimeChange = [this](int col, int row, const QDateTime& value) {
        AdvStringGridLogsDateTimeChange(col, row, TDateTime::fromQDateTime(value));
    };
    ButtonSelectAll = vcl::create<THVMButton>(HVMGroupBoxMeasurements, "ButtonSelectAll", {8, 228, 160, 25},
                                              QStringLiteral("gen_button_selectall"));
    ButtonSelectAll->OnClick = [this](QObject*) { ButtonSelectAllClick(); };

    HVMGroupBoxOptions = vcl::create<THVMGroupBox>(this, "HVMGroupBoxOptions", {8, 276, 537, 96},
                                                   QStringLiteral("gen_actions"));
    HVMCheckBoxSyncTimeZone =
        vcl::create<THVMCheckBox>(HVMGroupBoxOptions, "HVMCheckBoxSyncTimeZone", {8, 22, 521, 20},
                                  QStringLiteral("form_hartwatch_reader_text14"));
    // toggled is emitted for changes made by code too, not only for clicks. A change during
    // FormShow() before list_ is rebuilt would therefore shift just the old list, which is then
    // replaced.
    connect(HVMCheckBoxSyncTimeZone, &QCheckBox::toggled, this, [this] { HVMCheckBoxSyncTimeZoneClick(); });
    HVMCheckBoxDeleteLogs =
        vcl::create<THVMCheckBox>(HVMGroupBoxOptions, "HVMCheckBoxDeleteLogs", {8, 46, 521, 20},
                                  QStringLiteral("form_hartwatch_reader_text10"));
    CheckBoxAutomatic = vcl::create<THVMCheckBox>(HVMGroupBoxOptions, "CheckBoxAutomatic", {8, 70, 521, 20},
                                                  QStringLiteral("form_dezuriv_reader_text15"));

    HVMButtonOK =
        vcl::create<THVMButton>(this, "HVMButtonOK", {389, 382, 75, 25}, QStringLiteral("gen_button_ok"));
    HVMButtonOK->setDefault(true);
    HVMButtonOK->OnClick = [this](QObject*) { ButtonOKClick(); };
    HVMButtonCancel = vcl::create<THVMButton>(this, "HVMButtonCancel", {470, 382, 75, 25},
                                              QStringLiteral("gen_button_cancel"));
    HVMButtonCancel->OnClick = [this](QObject*) { ButtonCloseClick(); };
    setCancelButton(HVMButtonCancel);

    TimerHartwatch = vcl::named(new vcl::Timer(this, pollIntervalMs), "TimerHartwatch");
    TimerHartwatch->OnTimer = [this](QObject*) { TimerHartwatchTimer(); };
    TimerExport = vcl::named(new vcl::Timer(this, pollIntervalMs), "TimerExport");
    TimerExport->OnTimer = [this](QObject*) { TimerExportTimer(); };

    environment_ = newHartwatchReaderEnvironment();
    // Takes the control pointers as they are now, so it has to come after all the controls are
    // created; setView() and enableControls() work through it.
    views_ = {this,        HVMLabelText2,  ProgressBar, HVMGroupBoxMeasurements, HVMGroupBoxOptions,
              HVMButtonOK, HVMButtonCancel};
    setView(View::List);
}

TFormNewHartwatchReader::~TFormNewHartwatchReader() {
    // Left to themselves, the members would go in reverse order of declaration, streamed_ before
    // builder_, although the builder may hold a pointer to it. clearAll() lets go of the workers
    // first.
    clearAll();
}

void TFormNewHartwatchReader::setEnvironment(Environment environment) {
    // Replaces the whole set, not single fields. Only a null api has a fallback, in api(); the
    // options, the merge options and the functions are used without a check and have to be filled
    // in.
    environment_ = std::move(environment);
}

Hw2Api& TFormNewHartwatchReader::api() {
    return environment_.api ? *environment_.api : hw2Driver();
}

// --- What the reading facade calls ---------------------------------------------------------------

DeviceSearchOutcome TFormNewHartwatchReader::detectDevice() {
    clearAll();
    facts_ = {};
    // Kept after the detection for getDeviceCount() and for the listing in FormShow();
    // ButtonOKClick() replaces it with a new one for the read itself.
    reader_.reset(new TNewHartwatchReader(api()));
    const reading::Hw2Detection detection = reading::detectHw2Device(*reader_);
    // The serial in these facts is what FormShow() checks before listing, what the read worker
    // gets as expectedSerial and what the eraser is given.
    facts_ = detection.facts;
    return detection.outcome;
}

int TFormNewHartwatchReader::getDeviceCount() {
    return reader_ ? reader_->getDeviceCount() : 0;
}

reading::ReadOutcome TFormNewHartwatchReader::read(const reading::ReadRequest& request) {
    // The handlers that run inside showModal() leave their outcome in members, which are copied
    // out once the window has closed. A result of 1 means a finished read, even one with nothing
    // ticked; 11 without the error flag means the user closed the window without reading.
    request_ = request;
    loaded_ = LoadedMeasurements(request.headers);
    results_.clear();
    showModal();
    reading::ReadOutcome outcome;
    outcome.errorFlag = errorFlag_;
    outcome.result = result_;
    outcome.results = results_;
    outcome.eraseRequested = HVMCheckBoxDeleteLogs->isChecked();
    return outcome;
}

bool TFormNewHartwatchReader::deleteLogs() {
    // An erase that was not asked for counts as success, so true does not prove that the recorder
    // was erased.
    if (!HVMCheckBoxDeleteLogs->isChecked())
        return true;
    // The recorder goes whole: not while it holds a log this read did not store.
    if (readFinished_) {
        // Uses list_ and dropped_ of the last show, so the erase has to be asked for before the
        // next detectDevice(), whose clearAll() empties the list.
        const reading::KeptLogs kept = reading::logsNotStored(list_, dropped_);
        if (!kept.empty()) {
            reading::logsKeptBox(this, kept);
            return false;
        }
    }
    // Only what a finished read took from this very recorder may go.
    const bool erased = readFinished_ && !facts_.serial.isEmpty() && eraseReadRecorder();
    // No box shows during the program's end: the wait above lets the end request in first.
    if (!erased)
        informationBox(QStringLiteral("form_hartwatch_reader_erase_refused"));
    return erased;
}

// The erase runs on a worker, so a recorder that does not answer holds the worker for the
// driver's time-out while the user-interface thread goes on (painting, queued calls, the end
// request); the program's windows take no input and cannot be closed meanwhile. The worker is the
// wait's own; when the program's end stops the wait first, it is left running at the end, and its
// answer is dropped.
bool TFormNewHartwatchReader::eraseReadRecorder() {
    const vcl::ThreadPtr<TNewHartwatchEraser> eraser(new TNewHartwatchEraser(api(), 0, facts_.serial));
    // erased is looked at only after a successful wait; otherwise the worker may still be running.
    return vcl::runAndWait(*eraser) && eraser->erased;
}

// --- Showing ---------------------------------------------------------------------------------------

void TFormNewHartwatchReader::FormShow() {
    setWindowTitle(localizedText(QStringLiteral("form_hartwatch_reader_text1")));
    logGrid_->setHeaders();
    DBApi& options = *environment_.options;
    reading::loadReaderChoices(options, *CheckBoxAutomatic, *HVMCheckBoxSyncTimeZone);
    // The erase choice is not remembered between shows, unlike the other two boxes; only the
    // automatic read below ticks it by itself.
    HVMCheckBoxDeleteLogs->setChecked(false);
    // The window object is reused, so the outcome of the former show is reset here. A
    // readFinished_ left at true would let deleteLogs() go on to the erase after a read that was
    // cancelled.
    result_ = 11;
    errorFlag_ = false;
    automatic_ = false;
    readFinished_ = false;
    dropped_ = {};
    stage_ = Stage::Listing;
    // Both workers go before streamed_, because the builder may point to it and the exporter calls
    // take() on it.
    builder_.reset();
    exporter_.reset();
    streamed_.reset();

    logs_.clear();
    if (!reader_)
        reader_.reset(new TNewHartwatchReader(api()));
    // Only the recorder that was detected is listed and read.
    if (!reader_->carriesSerial(0, facts_.serial) || !reader_->getMeasurementList(0, logs_) ||
        logs_.empty()) {
        list_ = LogList();
        logGrid_->fill(list_);
        // Queued, so that the window closes after FormShow() has returned and not in the middle of
        // being shown.
        vcl::postToUiThread([this] { closeWithError(); }, this);
        return;
    }
    list_ = LogList::forReading(logs_, loaded_);
    logGrid_->fill(list_);
    if (HVMCheckBoxSyncTimeZone->isChecked())
        list_.shiftStarts(environment_.standardBias());
    // The grid was filled before the shift, so the starts have to be written to it again.
    showStarts();

    // Nobody corrects starts in an automatic read, so one invalid start in the list, ticked or
    // not, is enough to fall back to showing the list.
    const bool allValid = list_.allStartsValid(environment_.isValidStart);
    if (CheckBoxAutomatic->isChecked() && allValid) {
        automatic_ = true;
        // An automatic read also asks for the erase: read() hands this tick on as eraseRequested.
        HVMCheckBoxDeleteLogs->setChecked(true);
        vcl::postToUiThread([this] { ButtonOKClick(); }, this);
        return;
    }
    stage_ = Stage::List;
    setView(View::List);
    enableControls(true);
    // Queued like the other calls here, so the boxes come up after FormShow() is done; allValid is
    // captured by value, since the local is gone by then.
    vcl::postToUiThread([this, allValid] { showWarningsAtShow(allValid); }, this);
}

void TFormNewHartwatchReader::closeWithError() {
    // FormCloseQuery() refuses to close in a busy stage or while a timer is enabled. The stage is
    // therefore reset before close(), and callers that were polling have stopped their timer
    // already. result_ stays at 11; errorFlag_ carries the failure.
    stage_ = Stage::Idle;
    setView(View::List);
    enableControls(true);
    errorFlag_ = true;
    close();
}

void TFormNewHartwatchReader::showWarningsAtShow(bool allValid) {
    reading::showListingWarnings(*this, *environment_.options, allValid, list_.hasTooShort());
}

// --- The list ------------------------------------------------------------------------------------

void TFormNewHartwatchReader::showStarts() {
    logGrid_->showStarts(list_, environment_.isValidStart);
}

void TFormNewHartwatchReader::ButtonSelectAllClick() {
    logGrid_->toggleAll(*ButtonSelectAll, list_);
}

void TFormNewHartwatchReader::HVMCheckBoxSyncTimeZoneClick() {
    logGrid_->readTicks(list_);
    const int bias = environment_.standardBias();
    // Unticking passes the opposite of what ticking passed, so the two cancel out: with a bias of
    // -60, ticking shifts by -60 and unticking by 60. Starts the user has edited are shifted along
    // with the others.
    list_.shiftStarts(HVMCheckBoxSyncTimeZone->isChecked() ? bias : -bias);
    showStarts();
}

void TFormNewHartwatchReader::AdvStringGridLogsDateTimeChange(int col, int row, TDateTime value) {
    logGrid_->startEdited(list_, col, row, value, environment_.isValidStart);
}

void TFormNewHartwatchReader::ButtonCloseClick() {
    // Leaves result_ at 11, so from the list this ends the show as a read that did not take place.
    close();
}

// --- Reading -------------------------------------------------------------------------------------

void TFormNewHartwatchReader::ButtonOKClick() {
    // The ticks are made in the grid; list_ has to take them over before the ids, the start check
    // and the ticked span are drawn from it.
    logGrid_->readTicks(list_);
    const std::vector<std::uint32_t> ids = list_.tickedIds();
    // Nothing ticked still counts as a finished read, with no results. deleteLogs() may then go
    // on, but keeps the recorder if logsNotStored() names a log.
    if (ids.empty()) {
        result_ = 1;
        readFinished_ = true;
        close();
        return;
    }
    // Only ticked logs need a valid start here, unlike in the check for the automatic read. The
    // window stays open, so the user can correct the start or untick the log.
    if (!list_.tickedStartsValid(environment_.isValidStart)) {
        informationBox(QStringLiteral("form_dezuriv_reader_text16"));
        return;
    }
    result_ = 11;
    stage_ = Stage::Reading;
    enableControls(false);
    vcl::setScreenCursor(Qt::WaitCursor);
    setView(View::Progress, QStringLiteral("form_hartwatch_reader_text12"));
    // A fresh worker per read: a worker runs once.
    reader_.reset(new TNewHartwatchReader(api()));
    // The ids, the serial and the progress callback are all set before start(), after which the
    // worker runs beside this thread.
    reader_->selectedIds = ids;
    reader_->expectedSerial = facts_.serial;
    startStreamedBackups();
    // Reaching 100 percent does not end the read; it only shortens the poll. The next step begins
    // when TimerHartwatchTimer() sees finished().
    reader_->OnReadProgress = [this](double percent) {
        handOverReadLogs();
        if (percent >= 100)
            TimerHartwatch->setInterval(finishingPollIntervalMs);
    };
    // A former read leaves the timer at the 5 ms of its building step, so the interval is set back
    // to 1000 ms.
    TimerHartwatch->setInterval(pollIntervalMs);
    TimerHartwatch->setEnabled(true);
    reader_->start();
}

void TFormNewHartwatchReader::startStreamedBackups() {
    // streamed_ stays empty for an offline read, when no backups are wanted, or while the merge is
    // still open. Later steps test for that, and exportBackups() then writes without prepared
    // archives.
    streamed_.reset();
    logsHandedOver_ = 0;
    backupFolder_.clear();
    if (!request_.checkLoaded || !reading::backupsWanted(*environment_.options))
        return;
    MergeOptions& mergeOptions = *environment_.mergeOptions;
    // An empty value means that the merge is not settled before the read; false is a decision too,
    // and still streams, just without merging.
    const std::optional<bool> merge = mergeDecidedByOptions(mergeOptions);
    if (!merge)
        return;
    // Kept, so that exportBackups() writes to the same folder the archives were prepared for
    // instead of asking for it again.
    backupFolder_ = environment_.backupFolder(request_.userName, request_.userId);
    streamed_ = std::make_unique<StreamedBackups>(backupFolder_, *merge, mergeOptions.mergeTimeLimit(),
                                                  list_.tickedSpanMs());
}

// Runs while the driver's worker waits for it or after it has ended, so its logs stay as they are.
// A merge as the logs come holds their series from then on: the worker's copies let go, so that
// a joined log's series are freed once they are in the run.
void TFormNewHartwatchReader::handOverReadLogs() {
    // logsHandedOver_ is the index of the next log to hand over, so each goes in once over
    // repeated calls: after a call that saw 2 logs it is 2, and a call that sees 3 adds only index
    // 2. Without streamed_ it stays 0.
    for (; streamed_ && logsHandedOver_ < reader_->logs.size(); ++logsHandedOver_) {
        NewHartwatchLog& log = *reader_->logs[logsHandedOver_];
        streamed_->add(elementFromReadLog(log, list_));
        // Without a merge the series have to stay, because buildResults() makes the builder's
        // input from these same logs.
        if (streamed_->merges())
            releaseSeries(log);
    }
}

void TFormNewHartwatchReader::TimerHartwatchTimer() {
    // One timer serves two workers in turn: the builder while stage_ is Building, the driver's
    // worker before that.
    if (stage_ == Stage::Building) {
        if (builder_ && builder_->finished())
            resultsBuilt();
        return;
    }
    if (!reader_ || !reader_->finished())
        return;
    // finished() also holds for a worker that failed; only Done means that its logs may be used.
    if (reader_->state() != vcl::Thread::Done) {
        TimerHartwatch->setEnabled(false);
        vcl::setScreenCursor(Qt::ArrowCursor);
        streamed_.reset();
        closeWithError();
        return;
    }
    buildResults();
}

void TFormNewHartwatchReader::buildResults() {
    // The question may take a while: nothing polls meanwhile.
    TimerHartwatch->setEnabled(false);
    stage_ = Stage::Building;
    // Takes the logs that came after the last progress report. It has to run before close(), and
    // before streamedCount takes the count.
    handOverReadLogs();
    if (streamed_)
        streamed_->close();
    builder_.reset(new ResultBuilder);
    if (streamed_ && streamed_->merges()) {
        // The options merge without a question, and the logs were merged as they came: what
        // DataMerger::merge() gives, and the logs as they are when none were joined.
        builder_->streamed = streamed_.get();
        builder_->streamedCount = logsHandedOver_;
    } else {
        // Also the way for a streamed read without a merge; its prepared archives are still used
        // by exportBackups().
        MergeOptions& mergeOptions = *environment_.mergeOptions;
        DataMerger probe;
        probe.limit = mergeOptions.mergeTimeLimit();
        probe.input = elementsFromReadLogs(reader_->logs, list_);
        builder_->merge =
            decideMerge(probe, mergeOptions, [this](TDateTime limit) { return askMerge(limit); });
        // The probe was needed only for the decision. Its elements move on to the builder, so this
        // has to come after decideMerge(), which still needs them.
        builder_->input = std::move(probe.input);
        builder_->limit = probe.limit;
    }
    builder_->loaded = loaded_;
    builder_->start();
    // No progress callback is set on the builder, so the timer polls at the short interval from
    // the start.
    TimerHartwatch->setInterval(finishingPollIntervalMs);
    TimerHartwatch->setEnabled(true);
}

void TFormNewHartwatchReader::resultsBuilt() {
    TimerHartwatch->setEnabled(false);
    if (builder_->state() != vcl::Thread::Done) {
        builder_.reset();
        vcl::setScreenCursor(Qt::ArrowCursor);
        streamed_.reset();
        closeWithError();
        return;
    }
    // Moved out before the reset below, which frees the builder together with its members.
    results_ = std::move(builder_->results);
    dropped_ = std::move(builder_->dropped);
    builder_.reset();
    // An empty id means there is nothing to tell. While the box is open stage_ is still Building,
    // so the window cannot be closed beneath it.
    const QString message = droppedResultsMessageId(results_.size(), dropped_);
    if (!message.isEmpty())
        informationBox(message);
    // With no result left no exporter is started, even if archives were prepared during the read;
    // finishRead() then lets go of streamed_.
    if (!results_.empty() && request_.checkLoaded && reading::backupsWanted(*environment_.options)) {
        exportBackups();
        return;
    }
    finishRead();
}

void TFormNewHartwatchReader::exportBackups() {
    stage_ = Stage::WritingBackups;
    setView(View::Progress, QStringLiteral("form_hartwatch_reader_text16"));
    exporter_.reset(new ThreadedSdfExporter);
    // The exporter works on the window's own vector, so results_ must not change until
    // TimerExportTimer() has reset the exporter.
    exporter_->items = &results_;
    if (streamed_) {
        exporter_->folder = backupFolder_;
        // The captured pointer stays good because streamed_ is reset only after exporter_, here as
        // in FormShow() and clearAll().
        exporter_->preparedArchive = [streamed = streamed_.get()](const IbiDataElement& record) {
            return streamed->take(record);
        };
    } else {
        exporter_->folder = environment_.backupFolder(request_.userName, request_.userId);
    }
    exporter_->OnProgress = [this](const double& progress) {
        if (progress >= 100)
            TimerExport->setInterval(finishingPollIntervalMs);
    };
    TimerExport->setInterval(pollIntervalMs);
    TimerExport->setEnabled(true);
    exporter_->start();
}

void TFormNewHartwatchReader::TimerExportTimer() {
    if (!exporter_ || !exporter_->finished())
        return;
    TimerExport->setEnabled(false);
    const bool written = exporter_->state() == vcl::Thread::Done;
    exporter_.reset();
    streamed_.reset();
    // A failed backup does not fail the read: the user is told, and the results are still handed
    // over with result 1.
    if (!written) {
        vcl::setScreenCursor(Qt::ArrowCursor);
        informationBox(QStringLiteral("form_hartwatch_reader_backup_failed"));
    }
    finishRead();
}

void TFormNewHartwatchReader::finishRead() {
    streamed_.reset();
    // The stage goes back to Idle before close(), or FormCloseQuery() would refuse it.
    stage_ = Stage::Idle;
    setView(View::List);
    vcl::setScreenCursor(Qt::ArrowCursor);
    enableControls(true);
    result_ = 1;
    readFinished_ = true;
    close();
}

// --- Closing -------------------------------------------------------------------------------------

bool TFormNewHartwatchReader::FormCloseQuery() {
    // An enabled timer blocks closing as well, since its next tick would start the following step
    // in a window that is already closed.
    return stage_ != Stage::Reading && stage_ != Stage::Building && stage_ != Stage::WritingBackups &&
           !TimerHartwatch->enabled() && !TimerExport->enabled();
}

void TFormNewHartwatchReader::FormClose() {
    stage_ = Stage::Idle;
    // Runs for OK, cancel and error alike, so changed choices are remembered even when nothing was
    // read.
    reading::storeReaderChoices(*environment_.options, *CheckBoxAutomatic, *HVMCheckBoxSyncTimeZone);
}

void TFormNewHartwatchReader::clearAll() {
    reader_.reset();
    builder_.reset();
    exporter_.reset();
    streamed_.reset();
    logs_.clear();
    list_ = LogList();
    results_.clear();
    // Also reached from the destructor, where the grid still exists: Qt deletes child widgets
    // later, in the base class destructor.
    TCommon::clearGrid(AdvStringGridLogs);
}

// --- Views and boxes -----------------------------------------------------------------------------

void TFormNewHartwatchReader::setView(View view, const QString& progressTextId) {
    if (view == View::List)
        views_.showList();
    else
        views_.showProgress(progressTextId);
}

void TFormNewHartwatchReader::enableControls(bool enabled) {
    views_.enable(enabled);
}

void TFormNewHartwatchReader::informationBox(const QString& messageId) {
    reading::informationBox(this, messageId);
}

bool TFormNewHartwatchReader::warningWithOption(const QString& messageId) {
    return reading::warningWithOption(this, messageId);
}

MergeAnswer TFormNewHartwatchReader::askMerge(TDateTime limit) {
    return reading::askMerge(this, limit);
}
