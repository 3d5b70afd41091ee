/*
 * Drives the load as a state machine in which stage_ names the step being waited for. Reading and
 * saving run on worker threads, and poll takes the next step when the worker of the present stage
 * has ended; service calls come back through continuations instead. Each recorder passes from
 * readNextDevice through processDeviceData to the save or the upload, and nextDevice either begins
 * the next one or finishes. Every outcome goes through end, which waits for the workers before the
 * view is told. Workers and calls hold pointers to elements_, headers_ and other members, so these
 * must stay untouched until their user has ended.
 */
#include "workflows/multiload/MultiLoadRun.h"

#include "files/ThreadedSdfExporter.h"
#include "platform/os/ThreadPriority.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/UiThread.h"
#include "recorders/reading/LogList.h"
#include "webservice/ServerRecords.h"
#include "workflows/multiload/DeviceLoadPipeline.h"
#include "workflows/multiload/LoadServices.h"

namespace multiload {
namespace {

const QString recorderFailedText = QStringLiteral("form_multi_device_upload_text35");
const QString allHeldText = QStringLiteral("form_multi_device_upload_text37");
const QString onlineDoneText = QStringLiteral("form_multi_device_upload_text40");
const QString offlineDoneText = QStringLiteral("form_multi_offline_text10");
const QString saveFailedText = QStringLiteral("form_multi_offline_save_failed");

// The files an export of the elements writes: one each, and a companion with acceleration.
int fileCount(const std::vector<IbiDataElement>& elements) {
    // Two plain elements and one with acceleration give 1 + 1 + 2 = 4.
    int count = 0;
    for (const IbiDataElement& e : elements)
        count += DataMerger::hasAccData(e) ? 2 : 1;
    return count;
}

// Lowers the calling thread's priority; the threads it starts inherit it.
void giveWay() {
    threadpriority::lowerCurrentThread(10);
}

// A worker that calls ended on its own thread as soon as its work is done, so that the run goes on
// at once instead of at the next tick of its timer.
template <class Worker> class Announcing : public Worker {
public:
    template <class... Args>
    Announcing(std::function<void()> ended, Args&... args) : Worker(args...), ended_(std::move(ended)) {}
    // The thread must have stopped before this part of the object goes, because Execute still uses
    // givesWay and ended_. Leaving the wait to the base destructor would come too late.
    ~Announcing() override {
        this->terminate();
        this->waitFor();
    }

    // The work gives way to the other threads of the program (a save to the next read).
    bool givesWay = false;

protected:
    void Execute() override {
        if (givesWay)
            giveWay();
        Worker::Execute();
        // Must come last: poll acts only on a final state, which the worker sets inside its own
        // Execute.
        ended_();
    }

private:
    std::function<void()> ended_;
};

} // namespace

// The timer takes its interval from environment_, as the parameter has been moved from by then;
// this relies on environment_ being declared before pollTimer_. The timer has no parent, so the
// unique_ptr is its only owner.
MultiLoadRun::MultiLoadRun(LoadMode mode, LoadView& view, Environment environment)
    : mode_(mode), view_(view), environment_(std::move(environment)),
      pollTimer_(std::make_unique<vcl::Timer>(nullptr, environment_.pollIntervalMs)) {
    pollTimer_->OnTimer = [this](QObject*) { poll(); };
}

// Releasing a worker that still runs asks it to stop and waits for it, so this can block for a
// while. The exporter goes while the elements it points to still exist.
MultiLoadRun::~MultiLoadRun() {
    pollTimer_->setEnabled(false);
    exporter_.reset();
    reader_.reset();
    freeHeaders();
}

void MultiLoadRun::start(std::vector<RecorderLoadItem> items) {
    items_ = std::move(items);
    currentIndex_ = 0;
    succeeded_ = abortRequested_ = someSaveFailed_ = false;
    // No item has the index -1, so a reader left from before cannot be taken for the first item's.
    readerIndex_ = -1;
    if (items_.empty()) {
        end(RunOutcome::Succeeded);
        return;
    }
    showCurrentDevice();
    readNextDevice();
}

// Polling at once passes the request to the workers without waiting for a tick. During a service
// call poll has no worker to take up, and the request waits until a later step looks at the flag.
void MultiLoadRun::abort() {
    abortRequested_ = true;
    poll();
}

void MultiLoadRun::showCurrentDevice() {
    view_.showCurrentDevice(currentIndex_, int(items_.size()), item().serial);
    if (mode_ == LoadMode::Online) {
        view_.showOverallProgress(currentIndex_ + 1);
    } else {
        view_.showStepMark(LoadStep::Read, StepMark::Pending);
        view_.showStepMark(LoadStep::Save, StepMark::Pending);
    }
}

void MultiLoadRun::readNextDevice() {
    stage_ = LoadStage::Reading;
    // Both tests are needed: when the read ahead found no recorder, reader_ is empty, and
    // readerIndex_ still holds an earlier value.
    if (reader_ && readerIndex_ == currentIndex_) {
        // Read while the recorder before was saved: its end may have been announced already.
        vcl::postToUiThread([this] { poll(); }, &guard_);
    } else {
        // Released first, because a plain assignment would start the new reader while the old one
        // still existed.
        reader_.reset();
        reader_ = startReader(currentIndex_);
        if (!reader_) {
            recorderFailed();
            return;
        }
    }
    if (mode_ == LoadMode::Offline)
        view_.showStepProgress(0);
    pollTimer_->setEnabled(true);
}

void MultiLoadRun::readAhead() {
    // By now the current logs have become elements and reader_ is free for the next item. With
    // three items and currentIndex_ 2, next is 3 and nothing is started.
    const int next = currentIndex_ + 1;
    if (next >= int(items_.size()) || abortRequested_)
        return;
    // A recorder missing now is looked for again, and reported, when its turn comes.
    reader_.reset();
    reader_ = startReader(next);
}

vcl::ThreadPtr<TNewHartwatchReader> MultiLoadRun::startReader(int index) {
    const RecorderLoadItem& toRead = items_.at(index);
    // The reader works by position, so the serial is looked up anew for each read and also handed
    // over as expectedSerial.
    const auto position = NewHartwatchDevice(*environment_.api).findRecorder(toRead.serial);
    if (!position)
        return nullptr;
    vcl::ThreadPtr<TNewHartwatchReader> reader(
        new Announcing<TNewHartwatchReader>(announcedEnd(), *environment_.api));
    reader->deviceIndex = *position;
    reader->expectedSerial = toRead.serial;
    for (const SelectedLog& log : toRead.selectedLogs)
        reader->selectedIds.push_back(log.id);
    if (mode_ == LoadMode::Offline) {
        // A read started ahead shows its progress once its recorder is the current one.
        reader->OnReadProgress = [this, index](double percent) {
            if (index == currentIndex_ && stage_ == LoadStage::Reading)
                view_.showStepProgress(percent);
        };
    }
    readerIndex_ = index;
    reader->start();
    return reader;
}

// The outer function runs on the worker's thread and only posts; poll itself runs on the
// user-interface thread, so the worker touches no state of the run. A late announcement merely
// prompts another look at the stage.
std::function<void()> MultiLoadRun::announcedEnd() {
    return [this] { vcl::postToUiThread([this] { poll(); }, &guard_); };
}

// This can turn true shortly before the thread itself finishes, since the announcement follows the
// final state. Releasing the worker then waits only for that remainder.
bool MultiLoadRun::hasEnded(const vcl::Thread& worker) {
    // Both workers set their final state inside their work.
    return worker.state() == vcl::Thread::Done || worker.state() == vcl::Thread::Failed;
}

bool MultiLoadRun::readAheadEnded() const {
    return reader_ && readerIndex_ > currentIndex_ && hasEnded(*reader_);
}

bool MultiLoadRun::workersRunning() const {
    const auto running = [](const vcl::Thread* worker) {
        // An exporter that was made but never started, as for an unusable destination, must not
        // hold up the end of the run.
        return worker && worker->started() && !hasEnded(*worker);
    };
    return running(reader_.get()) || running(exporter_.get());
}

void MultiLoadRun::terminateWorkers() {
    if (reader_)
        reader_->terminate();
    if (exporter_)
        exporter_->terminate();
}

void MultiLoadRun::poll() {
    if (abortRequested_)
        terminateWorkers();
    if (stage_ == LoadStage::Ending) {
        endWhenWorkersStopped();
        return;
    }
    // Only the worker of the present stage counts. While saving, a read ahead that has already
    // ended is left alone, and in stages such as Headers there is no worker and nothing happens.
    vcl::Thread* worker = nullptr;
    if (stage_ == LoadStage::Reading)
        worker = reader_.get();
    else if (stage_ == LoadStage::Saving)
        worker = exporter_.get();
    if (!worker || !hasEnded(*worker))
        return;
    pollTimer_->setEnabled(false);
    // Leave the worker's stage first: a later poll (the timer, the announcement, an abort) while
    // a message or the merge question is up must not take the step again.
    if (stage_ == LoadStage::Reading) {
        stage_ = LoadStage::Building;
        readEnded();
    } else {
        stage_ = LoadStage::Saved;
        exportEnded();
    }
}

void MultiLoadRun::readEnded() {
    // Asked before the state, so that a read cut short by the abort is not reported as a failed
    // recorder.
    if (abortRequested_) {
        end(RunOutcome::Aborted);
        return;
    }
    if (reader_->state() == vcl::Thread::Failed) {
        if (mode_ == LoadMode::Offline)
            view_.showStepMark(LoadStep::Read, StepMark::Failed);
        recorderFailed();
        return;
    }
    if (mode_ == LoadMode::Online)
        requestHeaders();
    else
        processDeviceData();
}

void MultiLoadRun::requestHeaders() {
    // The service appends to the list, so the headers of an earlier recorder must go first.
    freeHeaders();
    stage_ = LoadStage::Headers;
    const bool started = environment_.services->getMeasurementHeaders(
        item().userId, &headers_,
        [this] {
            if (abortRequested_)
                end(RunOutcome::Aborted);
            else
                processDeviceData();
        },
        [this] { serviceFailed(); });
    // A refused start brings no continuation. Without this call the run would stay in this stage
    // for good; the other two service calls do the same.
    if (!started)
        serviceFailed();
}

void MultiLoadRun::processDeviceData() {
    // Online the run arrives here from the Headers stage. Building has no worker, so a poll while
    // the merge question is up does nothing.
    stage_ = LoadStage::Building;
    std::vector<IbiDataElement> built = elementsFromLogs(reader_->logs, item().selectedLogs);
    const auto question = [this](TDateTime limit) { return view_.askMerge(limit); };
    elements_ = mergeAsDecided(std::move(built), *environment_.mergeOptions, question);
    reader_.reset(); // the elements share the series they need
    if (mode_ == LoadMode::Offline) {
        startExport();
        return;
    }
    // Of five elements with three already held, two go on to the backup and the upload. When none
    // are left, the recorder gets no backup, statistics or upload and the run moves on.
    elements_ = filterUploaded(std::move(elements_), LoadedMeasurements(&headers_));
    if (elements_.empty()) {
        view_.showDeviceMessage(allHeldText, item().serial, MessageKind::Information, 0);
        nextDevice();
        return;
    }
    exportBackup();
}

void MultiLoadRun::makeExporter() {
    // A local pointer is needed because exporter_ has the base type, which has no givesWay. The
    // flag must be set before the start, as the worker reads it first. With two items, the first
    // save gives way (1 < 2) and the last does not.
    auto* exporter = new Announcing<ThreadedSdfExporter>(announcedEnd());
    // The next recorder is read meanwhile: the read goes first, the save takes the time it leaves.
    exporter->givesWay = currentIndex_ + 1 < int(items_.size());
    exporter_.reset(exporter);
}

void MultiLoadRun::exportBackup() {
    // An abort may have come while the merge question was up.
    if (abortRequested_) {
        end(RunOutcome::Aborted);
        return;
    }
    // Without backups there is no saving time to use, so the next recorder is not read ahead but
    // in its turn.
    if (!environment_.exportRRFiles()) {
        sendDeviceStatistics();
        return;
    }
    makeExporter();
    exporter_->items = &elements_;
    exporter_->folder = environment_.backupFolder(item().personName, item().userId);
    stage_ = LoadStage::Saving;
    exporter_->start();
    readAhead();
    pollTimer_->setEnabled(true);
}

void MultiLoadRun::startExport() {
    if (abortRequested_) {
        end(RunOutcome::Aborted);
        return;
    }
    // Each recorder takes two positions: the first reaches 2 when read and 3 when saved, the
    // second 4 and 5.
    view_.showOverallProgress(2 * currentIndex_ + 2);
    view_.showStepMark(LoadStep::Read, StepMark::Done);
    view_.showStepMark(LoadStep::Save, StepMark::Pending);
    makeExporter();
    exporter_->items = &elements_;
    if (const auto destination = destinationOf(item().path)) {
        exporter_->folder = destination->folder;
        exporter_->prefix = destination->prefix;
    } else {
        // Nothing is written for a destination that is not a folder and a plain prefix.
        exporter_->items = nullptr;
    }
    exporter_->OnProgress = [this](const double& percent) { view_.showStepProgress(percent); };
    view_.showStepProgress(0);
    // The exporter is not started here. exportEnded is called directly and takes the null items as
    // a sign that no file was written.
    if (!exporter_->items) {
        stage_ = LoadStage::Saved;
        exportEnded();
        return;
    }
    stage_ = LoadStage::Saving;
    exporter_->start();
    readAhead();
    pollTimer_->setEnabled(true);
}

void MultiLoadRun::exportEnded() {
    if (abortRequested_) {
        end(RunOutcome::Aborted);
        return;
    }
    // Online the files are only backups, so the run goes on whatever the exporter reports.
    if (mode_ == LoadMode::Online) {
        sendDeviceStatistics();
        return;
    }
    // Without a destination nothing was tried, so every file the elements would have given counts
    // as unsaved. The second test below marks the failure even when that count is 0.
    const int unsaved = exporter_->items ? int(exporter_->failedFiles().size()) : fileCount(elements_);
    if (unsaved > 0 || !exporter_->items) {
        // A failed save does not stop the run: the remaining recorders are still done, and
        // nextDevice gives the SaveFailed outcome at the end.
        someSaveFailed_ = true;
        view_.showStepMark(LoadStep::Save, StepMark::Failed);
        view_.showDeviceMessage(saveFailedText, item().serial, MessageKind::Warning, unsaved);
    } else {
        view_.showStepMark(LoadStep::Save, StepMark::Done);
        view_.showOverallProgress(2 * currentIndex_ + 3);
    }
    nextDevice();
}

void MultiLoadRun::sendDeviceStatistics() {
    if (!sendsStatistics(item())) {
        uploadDeviceData();
        return;
    }
    statisticsDeviceName_ = item().serial;
    statisticsCount_ = item().lifetimeMeasurements;
    statisticsDuration_ = std::int64_t(item().usageSeconds);
    stage_ = LoadStage::Statistics;
    const bool started = environment_.services->setSomeDeviceStatistics(
        &statisticsDeviceName_, &statisticsCount_, &statisticsDuration_, [this] { uploadDeviceData(); },
        [this] { serviceFailed(); });
    if (!started)
        serviceFailed();
}

void MultiLoadRun::uploadDeviceData() {
    uploadUserId_ = item().userId;
    uploadAssessmentId_ = item().assessmentId;
    uploadDeviceName_ = item().serial;
    stage_ = LoadStage::Uploading;
    // An assessment id of 7 is passed by its address, an id of 0 as null. The call reads elements_
    // until its continuation runs; they are cleared after that, in nextDevice or at the end.
    const bool started = environment_.services->uploadRriData(
        &uploadUserId_, uploadAssessmentId_ > 0 ? &uploadAssessmentId_ : nullptr, &uploadDeviceName_,
        item().firmwareMajor, item().firmwareMinor, &elements_,
        [this] {
            if (abortRequested_)
                end(RunOutcome::Aborted);
            else
                nextDevice();
        },
        [this] { serviceFailed(); });
    if (!started)
        serviceFailed();
}

void MultiLoadRun::serviceFailed() {
    // A user who has asked to stop gets no error message for a call that failed meanwhile.
    if (abortRequested_) {
        end(RunOutcome::Aborted);
        return;
    }
    view_.showServiceError();
    end(RunOutcome::ServiceFailed);
}

// One failed recorder ends the whole run; the items after it are not tried.
void MultiLoadRun::recorderFailed() {
    view_.showDeviceMessage(recorderFailedText, item().serial, MessageKind::Warning, 0);
    end(RunOutcome::RecorderFailed);
}

void MultiLoadRun::nextDevice() {
    if (abortRequested_) {
        end(RunOutcome::Aborted);
        return;
    }
    // The exporter goes before the elements it points to. reader_ is left alone on purpose,
    // because it may already be reading the next item or hold its logs.
    exporter_.reset();
    elements_.clear();
    freeHeaders();
    if (++currentIndex_ < int(items_.size())) {
        showCurrentDevice();
        readNextDevice();
        return;
    }
    // Steps back to the last item, from 3 to 2 with three items, so that item() and currentIndex()
    // stay in range.
    currentIndex_ = int(items_.size()) - 1;
    if (someSaveFailed_) {
        end(RunOutcome::SaveFailed);
        return;
    }
    if (mode_ == LoadMode::Offline)
        view_.showStepProgress(100);
    view_.showCompletion(mode_ == LoadMode::Online ? onlineDoneText : offlineDoneText);
    succeeded_ = true;
    end(RunOutcome::Succeeded);
}

void MultiLoadRun::end(RunOutcome outcome) {
    if (stage_ == LoadStage::Ending)
        return; // the first outcome stands
    outcome_ = outcome;
    stage_ = LoadStage::Ending;
    // A service failure can come while the next recorder is still being read; that read is no
    // longer wanted.
    terminateWorkers();
    endWhenWorkersStopped();
}

void MultiLoadRun::endWhenWorkersStopped() {
    // A worker still running announces its end; freeing it now would wait for it here.
    if (workersRunning()) {
        // In the Ending stage each poll comes back here, from the timer or a worker's
        // announcement, until both workers have ended.
        pollTimer_->setEnabled(true);
        return;
    }
    pollTimer_->setEnabled(false);
    stage_ = LoadStage::Ended;
    exporter_.reset();
    reader_.reset();
    elements_.clear();
    freeHeaders();
    const RunOutcome outcome = outcome_;
    // Posted with a copy of the outcome, so the calls now in progress return before the view
    // reacts, and the view may then let go of the run.
    vcl::postToUiThread([this, outcome] { view_.runEnded(outcome); }, &guard_);
}

// The run owns the headers the service appended. Clearing the list afterwards allows repeated
// calls, which happen at each recorder, at the end and on destruction.
void MultiLoadRun::freeHeaders() {
    for (RriHeader* header : headers_)
        delete header;
    headers_.clear();
}

} // namespace multiload
