/*
 * Runs a modal window as a small state machine driven by one timer: a worker reads the logs, the
 * user ticks and corrects them in the list, a second worker builds the results, and a third may
 * write backups. The timer looks whether the present worker has finished and then starts the next
 * step. Results gather in results_, which read() copies out after the window closes. startSearch()
 * has to come before read(), because the search supplies the log count, the serial and the time
 * zone. deleteLogs() in turn relies on what the finished read leaves behind.
 */
#include "recorders/reading/TFormHartwatchReader.h"

#include "files/ThreadedSdfExporter.h"
#include "platform/vcl/Cursor.h"
#include "platform/vcl/Design.h"
#include "platform/vcl/StringGrid.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/UiThread.h"
#include "recorders/DBApiMergeOptions.h"
#include "recorders/configuration/TFormHartwatchWriter.h"
#include "recorders/reading/FirstGenerationResults.h"
#include "recorders/reading/LogGrid.h"
#include "recorders/reading/ReaderBoxes.h"
#include "recorders/reading/ReaderWindowParts.h"
#include "recorders/reading/WholeErase.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/options/DBApi.h"
#include "shell/texts/TLocalizationHandler.h"

#include <QProgressBar>

TFormHartwatchReader* FormHartwatchReader = nullptr;

namespace {

// The end of a read is noticed at the next tick, so up to about 200 ms late, which is little
// beside the read itself.
constexpr int readPollIntervalMs = 200;
// The merge and the backups end within moments: the window looks again almost at once.
constexpr int workerPollIntervalMs = 5;

TFormHartwatchReader::Environment hartwatchReaderEnvironment() {
    // Static because the environment keeps just its address, and the window uses it long after
    // this function has returned.
    static DBApiMergeOptions mergeOptions;
    TFormHartwatchReader::Environment environment;
    environment.api = &hmoorDriver();
    environment.sleeper = &systemSleeper();
    environment.options = &dbApi();
    environment.mergeOptions = &mergeOptions;
    environment.standardBias = &reading::systemStandardBias;
    environment.isValidStart = &reading::programValidStart;
    environment.backupFolder = &reading::programBackupFolder;
    return environment;
}

} // namespace

TFormHartwatchReader::TFormHartwatchReader(QWidget* owner) : vcl::Form(owner) {
    setObjectName(QStringLiteral("FormHartwatchReader"));
    setClientSize(594, 416);

    HVMLabelText2 = vcl::create<THVMLabel>(this, "HVMLabelText2", {8, 10, 400, 56},
                                           QStringLiteral("form_hartwatch_reader_text12"));
    HVMLabelText2->setWordWrap(true);
    ProgressBar = vcl::create<QProgressBar>(this, "ProgressBar", {16, 72, 384, 16});
    // With minimum and maximum both 0, Qt shows a moving busy bar instead of a percentage.
    ProgressBar->setRange(0, 0);
    ProgressBar->setTextVisible(false);

    HVMGroupBoxMeasurements = vcl::create<THVMGroupBox>(this, "HVMGroupBoxMeasurements", {8, 8, 580, 268},
                                                        QStringLiteral("form_hartwatch_reader_text11"));
    AdvStringGridLogs =
        vcl::create<vcl::StringGrid>(HVMGroupBoxMeasurements, "AdvStringGridLogs", {8, 20, 564, 209});
    logGrid_ = std::make_unique<LogGrid>(*AdvStringGridLogs, LogGrid::Layout::WithResetColumn);
    AdvStringGridLogs->OnDateTimeChange = [this](int col, int row, const QDateTime& value) {
        AdvStringGridLogsDateTimeChange(col, row, TDateTime::fromQDateTime(value));
    };
    HVMLabel1 = vcl::create<THVMLabel>(HVMGroupBoxMeasurements, "HVMLabel1", {128, 232, 444, 33},
                                       QStringLiteral("form_hartwatch_reader_text13"));
    HVMLabel1->setWordWrap(true);
    ButtonSelectAll = vcl::create<THVMButton>(HVMGroupBoxMeasurements, "ButtonSelectAll", {16, 234, 105, 25},
                                              QStringLiteral("gen_button_selectall"));
    ButtonSelectAll->OnClick = [this](QObject*) { ButtonSelectAllClick(); };

    HVMGroupBoxOptions = vcl::create<THVMGroupBox>(this, "HVMGroupBoxOptions", {8, 280, 580, 97},
                                                   QStringLiteral("gen_actions"));
    HVMCheckBoxSyncTimeZone =
        vcl::create<THVMCheckBox>(HVMGroupBoxOptions, "HVMCheckBoxSyncTimeZone", {16, 22, 556, 20},
                                  QStringLiteral("form_hartwatch_reader_text14"));
    // toggled fires on changes made by code as well as on clicks, so setting the box from code
    // also reaches the handler.
    connect(HVMCheckBoxSyncTimeZone, &QCheckBox::toggled, this, [this] { HVMCheckBoxSyncTimeZoneClick(); });
    HVMCheckBoxDeleteLogs =
        vcl::create<THVMCheckBox>(HVMGroupBoxOptions, "HVMCheckBoxDeleteLogs", {16, 46, 556, 20},
                                  QStringLiteral("form_hartwatch_reader_text10"));
    CheckBoxAutomatic = vcl::create<THVMCheckBox>(HVMGroupBoxOptions, "CheckBoxAutomatic", {16, 70, 556, 20},
                                                  QStringLiteral("form_dezuriv_reader_text15"));

    HVMButtonOK =
        vcl::create<THVMButton>(this, "HVMButtonOK", {415, 383, 85, 25}, QStringLiteral("gen_button_ok"));
    HVMButtonOK->setDefault(true);
    HVMButtonOK->OnClick = [this](QObject*) { ButtonOKClick(); };
    HVMButtonCancel = vcl::create<THVMButton>(this, "HVMButtonCancel", {503, 383, 85, 25},
                                              QStringLiteral("gen_button_cancel"));
    HVMButtonCancel->OnClick = [this](QObject*) { ButtonCloseClick(); };
    setCancelButton(HVMButtonCancel);

    TimerHartwatch = vcl::named(new vcl::Timer(this, readPollIntervalMs), "TimerHartwatch");
    TimerHartwatch->OnTimer = [this](QObject*) { TimerHartwatchTimer(); };

    // Creates search_, which facts() and the read use without a null check, so it has to happen in
    // the constructor.
    setEnvironment(hartwatchReaderEnvironment());
    // views_ gathers the pointers of the controls made above, so it is filled after them and
    // before the first setView().
    views_ = {this,        HVMLabelText2,  ProgressBar, HVMGroupBoxMeasurements, HVMGroupBoxOptions,
              HVMButtonOK, HVMButtonCancel};
    setView(View::List);
}

// The timer stops before the workers are released, so that no tick looks at a worker that is going
// away.
TFormHartwatchReader::~TFormHartwatchReader() {
    TimerHartwatch->setEnabled(false);
    clearState();
}

// The environment is stored first because api() and sleeper() read it. The search is made anew, so
// the serial, log count and time zone of an earlier search are gone and startSearch() has to run
// again.
void TFormHartwatchReader::setEnvironment(Environment environment) {
    environment_ = std::move(environment);
    search_ = std::make_unique<reading::FirstGenerationSearch>(api(), sleeper());
}

// A null entry in the environment means the program's own driver; sleeper() falls back in the same
// way.
HmoorApi& TFormHartwatchReader::api() {
    return environment_.api ? *environment_.api : hmoorDriver();
}

Sleeper& TFormHartwatchReader::sleeper() {
    return environment_.sleeper ? *environment_.sleeper : systemSleeper();
}

// --- What the reading facade calls ---------------------------------------------------------------

void TFormHartwatchReader::startSearch(std::function<void(DeviceSearchOutcome)> onComplete) {
    // Clearing first also sets readDone_ to false, so deleteLogs() cannot erase the newly found
    // recorder on the strength of an earlier read.
    clearState();
    search_->startSearch(std::move(onComplete));
}

reading::RecorderFacts TFormHartwatchReader::facts() const {
    reading::RecorderFacts facts;
    facts.serial = search_->serial();
    return facts;
}

// showModal() returns once the window has closed, so all stages from FormShow() on run inside this
// call. The outcome then carries result 1 after finishRead() and 11 when the user cancelled or the
// worker failed; errorFlag tells these last two apart.
reading::ReadOutcome TFormHartwatchReader::read(const reading::ReadRequest& request) {
    request_ = request;
    // Set before the show, since readFinished() marks the listed logs with it and resultsBuilt()
    // checks the results against it.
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

// Returns true when no erase was asked for or when the erase succeeded. False means that the erase
// was refused or failed.
bool TFormHartwatchReader::deleteLogs() {
    if (!HVMCheckBoxDeleteLogs->isChecked())
        return true;
    // The recorder goes whole: not while it holds a log this read did not store. This read drops
    // no result: one the service holds sends the user back to the list instead.
    if (readDone_) {
        const reading::KeptLogs kept = reading::logsNotStored(list_, {});
        if (!kept.empty()) {
            reading::logsKeptBox(this, kept);
            return false;
        }
    }
    // Only what a finished read took from this very recorder may go; the writer's worker asks
    // the recorder for its serial before it erases.
    const QString serial = search_->serial();
    // Without a serial the writer would have nothing to compare the connected recorder with, so an
    // empty one leads to the refusal at the end.
    if (readDone_ && reader_ && !serial.isEmpty()) {
        // The environment's writer comes first, then the program's instance; if both are null, a
        // temporary one lives until this method returns.
        TFormHartwatchWriter* writer = environment_.writer ? environment_.writer : FormHartwatchWriter;
        std::unique_ptr<TFormHartwatchWriter> ownWriter;
        if (writer == nullptr) {
            ownWriter = std::make_unique<TFormHartwatchWriter>(this);
            writer = ownWriter.get();
        }
        writer->write = false;
        writer->erase = true;
        // The writer borrows the worker for the modal call below; reader_ stays the owner, which
        // is why the worker is kept after the read.
        writer->reader = reader_.get();
        writer->expectedSerial = serial;
        writer->setTextId(QStringLiteral("form_hartwatch_conf_text23"));
        writer->showModal();
        if (writer->success)
            return true;
        // Another recorder falls through to the refusal box. Any other failure returns here, so
        // the user does not get a second message.
        if (!writer->wrongRecorder)
            return false; // the writer has told the user that the recorder did not answer
    }
    informationBox(QStringLiteral("form_hartwatch_reader_erase_refused"));
    return false;
}

// --- Showing and reading -------------------------------------------------------------------------

void TFormHartwatchReader::FormShow() {
    setWindowTitle(localizedText(QStringLiteral("form_hartwatch_reader_text1")));
    logGrid_->setHeaders();
    DBApi& options = *environment_.options;
    reading::loadReaderChoices(options, *CheckBoxAutomatic, *HVMCheckBoxSyncTimeZone);
    // Erasing is chosen anew at each show: the box starts unticked whatever the last show left,
    // and readFinished() ticks it in the automatic mode.
    HVMCheckBoxDeleteLogs->setChecked(false);
    // Stays 11 unless finishRead() sets 1, so each other way of closing gives 11.
    result_ = 11;
    errorFlag_ = false;
    readDone_ = false;
    builder_.reset();
    exporter_.reset();
    list_ = LogList();
    logGrid_->fill(list_);

    enableControls(false);
    vcl::setScreenCursor(Qt::WaitCursor);
    setView(View::Progress, QStringLiteral("form_hartwatch_reader_text12"));
    stage_ = Stage::Reading;
    // A worker runs once: a fresh one for every read, over the recorder the search selected.
    reader_.reset(new THartwatchReader(api(), sleeper()));
    // Handed over before start(), because the worker runs on its own thread from then on.
    reader_->logCount = search_->logCount();
    // Set at each read, as building and backups leave the timer at the short interval.
    TimerHartwatch->setInterval(readPollIntervalMs);
    TimerHartwatch->setEnabled(true);
    reader_->start();
}

// Looks at the worker of the present stage alone. The timer is stopped before each follow-up step
// acts, so one ending is handled once even if that step opens a message box.
void TFormHartwatchReader::TimerHartwatchTimer() {
    switch (stage_) {
    case Stage::Reading:
        if (!reader_ || !reader_->finished())
            return;
        TimerHartwatch->setEnabled(false);
        // A worker that finished in a state other than Done counts as failed, and its logs are not
        // used.
        if (reader_->state() != vcl::Thread::Done) {
            vcl::setScreenCursor(Qt::ArrowCursor);
            closeWithError();
            return;
        }
        readFinished();
        return;
    case Stage::Building:
        if (builder_ && builder_->finished())
            resultsBuilt();
        return;
    case Stage::WritingBackups:
        if (exporter_ && exporter_->finished())
            backupsWritten();
        return;
    case Stage::Idle:
    case Stage::List:
        return;
    }
}

void TFormHartwatchReader::readFinished() {
    list_ = LogList::forFirstGeneration(reader_->logs, loaded_);
    logGrid_->fill(list_);
    // With the box unticked nothing is shifted and the time zone counts as usable. With it ticked
    // the starts are shifted here, once, and the answer tells whether a correction could be worked
    // out.
    const bool timeZoneUsable = !HVMCheckBoxSyncTimeZone->isChecked() || applyTimeZoneCorrection(true);
    // Drawn after the shift; the validity test below likewise sees the corrected starts.
    showStarts();
    const bool allValid = list_.allStartsValid(environment_.isValidStart);
    stage_ = Stage::List;
    // The automatic mode goes on only when every start is as the user asked for it.
    if (CheckBoxAutomatic->isChecked() && allValid && timeZoneUsable) {
        // The automatic mode therefore also asks for the erase, which read() reports as
        // eraseRequested.
        HVMCheckBoxDeleteLogs->setChecked(true);
        // Posted so that the timer's handler returns before OK goes on. The stage is already List
        // by then, without which ButtonOKClick() would do nothing.
        vcl::postToUiThread([this] { ButtonOKClick(); }, this);
        return;
    }
    showList();
    // Posted after showList(), so the boxes appear over a list that is already usable. The
    // time-zone message comes before the general warnings.
    vcl::postToUiThread(
        [this, allValid, timeZoneUsable] {
            if (!timeZoneUsable)
                informationBox(QStringLiteral("form_hartwatch_reader_bad_time_zone"));
            showWarningsAtShow(allValid);
        },
        this);
}

void TFormHartwatchReader::closeWithError() {
    // FormCloseQuery() refuses to close in the Reading stage, so the stage changes before close().
    // The timer has already been stopped by the caller.
    stage_ = Stage::Idle;
    setView(View::List);
    enableControls(true);
    errorFlag_ = true;
    close();
}

void TFormHartwatchReader::showWarningsAtShow(bool allValid) {
    reading::showListingWarnings(*this, *environment_.options, allValid, list_.hasTooShort());
}

// --- The list ------------------------------------------------------------------------------------

void TFormHartwatchReader::showStarts() {
    logGrid_->showStarts(list_, environment_.isValidStart);
}

void TFormHartwatchReader::ButtonSelectAllClick() {
    logGrid_->toggleAll(*ButtonSelectAll, list_);
}

// Without a usable correction the list stays as it was. Otherwise a correction of 60 is applied as
// 60 when the box is ticked and as -60 when it is unticked, which brings the starts back.
bool TFormHartwatchReader::applyTimeZoneCorrection(bool forward) {
    const std::optional<int> correction =
        timeZoneCorrectionMinutes(search_->timeZone(), environment_.standardBias());
    if (!correction)
        return false;
    list_.shiftStarts(forward ? *correction : -*correction);
    return true;
}

void TFormHartwatchReader::HVMCheckBoxSyncTimeZoneClick() {
    logGrid_->readTicks(list_);
    if (!applyTimeZoneCorrection(HVMCheckBoxSyncTimeZone->isChecked())) {
        informationBox(QStringLiteral("form_hartwatch_reader_bad_time_zone"));
        return;
    }
    showStarts();
}

void TFormHartwatchReader::AdvStringGridLogsDateTimeChange(int col, int row, TDateTime value) {
    logGrid_->startEdited(list_, col, row, value, environment_.isValidStart);
}

void TFormHartwatchReader::ButtonCloseClick() {
    close();
}

// --- Results -------------------------------------------------------------------------------------

void TFormHartwatchReader::ButtonOKClick() {
    // A click posted by the automatic mode may arrive when the stage is no longer List; it is then
    // ignored.
    if (stage_ != Stage::List || !reader_)
        return;
    // The user's ticks sit in the grid until they are read into list_, which is what the checks
    // and the element builder below work from.
    logGrid_->readTicks(list_);
    // Only ticked logs need a valid start here; an invalid start on an unticked log does not hold
    // up OK.
    if (!list_.tickedStartsValid(environment_.isValidStart)) {
        informationBox(QStringLiteral("form_dezuriv_reader_text16"));
        return;
    }
    std::vector<IbiDataElement> elements = elementsFromTickedLogs(reader_->logs, list_);
    // Ticking nothing still completes the read, with result 1 and no results, and skips the merge
    // question and the workers.
    if (elements.empty()) {
        results_.clear();
        finishRead();
        return;
    }
    startBuilding(std::move(elements));
}

void TFormHartwatchReader::startBuilding(std::vector<IbiDataElement> elements) {
    MergeOptions& mergeOptions = *environment_.mergeOptions;
    // Holds the logs while the merge is decided, which can put a question to the user through
    // askMerge(). Afterwards the logs and the limit pass from here to the builder.
    DataMerger probe;
    probe.limit = mergeOptions.mergeTimeLimit();
    probe.input = std::move(elements);
    const bool merge = decideMerge(probe, mergeOptions, [this](TDateTime limit) { return askMerge(limit); });

    // The merge question comes while the stage is still List; from here on FormCloseQuery() keeps
    // the window open until the builder is done.
    stage_ = Stage::Building;
    enableControls(false);
    vcl::setScreenCursor(Qt::WaitCursor);
    builder_.reset(new ResultBuilder);
    builder_->input = std::move(probe.input);
    builder_->merge = merge;
    builder_->limit = probe.limit;
    // What the service holds is refused below, not dropped.
    builder_->filter = ResultFilter::KeepAll;
    builder_->start();
    TimerHartwatch->setInterval(workerPollIntervalMs);
    TimerHartwatch->setEnabled(true);
}

void TFormHartwatchReader::resultsBuilt() {
    TimerHartwatch->setEnabled(false);
    results_ = std::move(builder_->results);
    builder_.reset();
    // A single result that is already loaded holds back the whole set. The list comes back, the
    // user can change the ticks, and OK then builds again from the logs in reader_.
    if (anyResultLoaded(results_, loaded_)) {
        // Also in the automatic mode: the user sees the list and can leave.
        showList();
        informationBox(QStringLiteral("form_dezuriv_reader_text20"));
        return;
    }
    // Backups need both the request's checkLoaded and the option; if either is missing the read
    // ends here.
    if (request_.checkLoaded && reading::backupsWanted(*environment_.options)) {
        exportBackups();
        return;
    }
    finishRead();
}

void TFormHartwatchReader::exportBackups() {
    stage_ = Stage::WritingBackups;
    setView(View::Progress, QStringLiteral("form_hartwatch_reader_text16"));
    exporter_.reset(new ThreadedSdfExporter);
    // The exporter works on results_ itself, not on a copy, so results_ must not change until
    // backupsWritten() has released the exporter.
    exporter_->items = &results_;
    exporter_->folder = environment_.backupFolder(request_.userName, request_.userId);
    TimerHartwatch->setInterval(workerPollIntervalMs);
    TimerHartwatch->setEnabled(true);
    exporter_->start();
}

void TFormHartwatchReader::backupsWritten() {
    TimerHartwatch->setEnabled(false);
    // Read before the reset below, which destroys the worker.
    const bool written = exporter_->state() == vcl::Thread::Done;
    exporter_.reset();
    // The read stands: the results are in memory and go on to the upload.
    if (!written) {
        // The wait cursor set in startBuilding() is still on, and the box needs an answer from the
        // user.
        vcl::setScreenCursor(Qt::ArrowCursor);
        informationBox(QStringLiteral("form_hartwatch_reader_backup_failed"));
    }
    finishRead();
}

// Callers have stopped the timer, and the stage goes to Idle first; otherwise FormCloseQuery()
// would refuse the close(). result_ and readDone_ are set before it because read() and
// deleteLogs() go by them once the window is gone.
void TFormHartwatchReader::finishRead() {
    stage_ = Stage::Idle;
    setView(View::List);
    vcl::setScreenCursor(Qt::ArrowCursor);
    enableControls(true);
    result_ = 1;
    readDone_ = true;
    close();
}

// --- Closing -------------------------------------------------------------------------------------

bool TFormHartwatchReader::FormCloseQuery() {
    // A running worker cannot be abandoned from the window: Cancel has no effect until it ends.
    // The window also stays open while the timer still runs.
    return stage_ != Stage::Reading && stage_ != Stage::Building && stage_ != Stage::WritingBackups &&
           !TimerHartwatch->enabled();
}

void TFormHartwatchReader::FormClose() {
    // The two choices are stored on each close, also after Cancel. reader_, list_ and readDone_
    // are kept on purpose, since deleteLogs() needs them after the window has closed.
    stage_ = Stage::Idle;
    reading::storeReaderChoices(*environment_.options, *CheckBoxAutomatic, *HVMCheckBoxSyncTimeZone);
}

void TFormHartwatchReader::clearState() {
    reader_.reset();
    builder_.reset();
    exporter_.reset();
    list_ = LogList();
    results_.clear();
    readDone_ = false;
    TCommon::clearGrid(AdvStringGridLogs);
}

// --- Views and boxes -----------------------------------------------------------------------------

void TFormHartwatchReader::showList() {
    stage_ = Stage::List;
    setView(View::List);
    vcl::setScreenCursor(Qt::ArrowCursor);
    enableControls(true);
}

void TFormHartwatchReader::setView(View view, const QString& progressTextId) {
    if (view == View::List)
        views_.showList();
    else
        views_.showProgress(progressTextId);
}

void TFormHartwatchReader::enableControls(bool enabled) {
    views_.enable(enabled);
}

void TFormHartwatchReader::informationBox(const QString& messageId) {
    reading::informationBox(this, messageId);
}

bool TFormHartwatchReader::warningWithOption(const QString& messageId) {
    return reading::warningWithOption(this, messageId);
}

MergeAnswer TFormHartwatchReader::askMerge(TDateTime limit) {
    return reading::askMerge(this, limit);
}
