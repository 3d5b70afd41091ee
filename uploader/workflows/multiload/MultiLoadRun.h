#pragma once

#include "platform/vcl/Thread.h"
#include "recorders/MergeDecision.h"
#include "recorders/NewHartwatchThreads.h"
#include "workflows/multiload/RecorderLoadItem.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Hw2Api;
class ThreadedSdfExporter;
struct RriHeader;

namespace vcl {
class Timer;
}

// Loading several recorders at once: the run over the chosen recorders, one after another.
// Per recorder it finds the recorder by serial, reads the chosen logs on the driver's worker,
// builds the elements and asks the merge question; online it then fetches the person's headers
// first, drops what the person holds, writes the backups and sends statistics and the upload;
// offline it writes the elements as files into the row's folder. It never erases a recorder.
//
// While a recorder's files are written, the next recorder is already read; what that read gives
// is taken up only once the recorder before it has ended, so messages, the merge question and
// the rows' ends come in the rows' order, and at most two recorders' data are held at once.
namespace multiload {

enum class LoadMode { Online, Offline };

// Where the run is; the window shows it and tests wait for it.
// Building: the read logs become elements (and the merge question); Saved: the files are written;
// Ending: the run waits for its workers to stop before it ends.
enum class LoadStage {
    Idle,
    Reading,
    Headers,
    Building,
    Saving,
    Saved,
    Statistics,
    Uploading,
    Ending,
    Ended
};

enum class RunOutcome { Succeeded, RecorderFailed, ServiceFailed, SaveFailed, Aborted };

// The offline run's two steps per recorder and their marks.
enum class LoadStep { Read, Save };
enum class StepMark { Done, Pending, Failed };

enum class MessageKind { Warning, Information };

class LoadView {
public:
    virtual ~LoadView() = default;
    virtual void showCurrentDevice(int index, int count, const QString& serial) = 0;
    virtual void showOverallProgress(int position) = 0;
    virtual void showStepProgress(double percent) = 0;
    virtual void showStepMark(LoadStep step, StepMark mark) = 0;
    // A message about one recorder: the text's "%s" is the serial, its "%d" the count.
    virtual void showDeviceMessage(const QString& textId, const QString& serial, MessageKind kind,
                                   int count) = 0;
    virtual void showServiceError() = 0;
    virtual void showCompletion(const QString& textId) = 0;
    virtual MergeAnswer askMerge(TDateTime limit) = 0;
    // The run has ended (posted after any message): the window may close now.
    virtual void runEnded(RunOutcome outcome) = 0;
};

class LoadServices;

class MultiLoadRun {
public:
    struct Environment {
        Hw2Api* api = nullptr;
        LoadServices* services = nullptr; // online only
        MergeOptions* mergeOptions = nullptr;
        std::function<bool()> exportRRFiles;                               // online backups
        std::function<QString(const QString&, std::int64_t)> backupFolder; // person name, id
        int pollIntervalMs = 1000; // a worker's end is also announced at once
    };

    MultiLoadRun(LoadMode mode, LoadView& view, Environment environment);
    ~MultiLoadRun();

    void start(std::vector<RecorderLoadItem> items);
    // Cooperative: the running workers are asked to stop, they end first, then the run ends
    // without a message.
    void abort();

    LoadMode mode() const { return mode_; }
    LoadStage stage() const { return stage_; }
    bool abortRequested() const { return abortRequested_; }
    bool succeeded() const { return succeeded_; }
    int currentIndex() const { return currentIndex_; }
    std::size_t itemCount() const { return items_.size(); }
    // The next recorder's read, started while the current one's files are written, has ended;
    // what it gave waits for its turn.
    bool readAheadEnded() const;

private:
    void showCurrentDevice();
    void readNextDevice();
    // Starts reading the next recorder while the current one's files are written.
    void readAhead();
    // A started reader of the item's chosen logs; none when its recorder is not connected.
    vcl::ThreadPtr<TNewHartwatchReader> startReader(int index);
    // Takes the next step once the running worker has ended; asks it to stop after an abort.
    void poll();
    // Posts a poll from a worker's thread when its work is done.
    std::function<void()> announcedEnd();
    static bool hasEnded(const vcl::Thread& worker);
    bool workersRunning() const;
    void terminateWorkers();
    void readEnded();
    void requestHeaders();
    void processDeviceData();
    void makeExporter();
    void exportBackup();
    void startExport();
    void exportEnded();
    void sendDeviceStatistics();
    void uploadDeviceData();
    void serviceFailed();
    void nextDevice();
    // Asks the workers to stop and ends the run once they have.
    void end(RunOutcome outcome);
    void endWhenWorkersStopped();
    void recorderFailed();
    void freeHeaders();
    const RecorderLoadItem& item() const { return items_.at(currentIndex_); }

    LoadMode mode_;
    LoadView& view_;
    Environment environment_;
    QObject guard_; // posted calls die with the run
    std::unique_ptr<vcl::Timer> pollTimer_;
    std::vector<RecorderLoadItem> items_;
    std::vector<IbiDataElement> elements_;
    vcl::ThreadPtr<TNewHartwatchReader> reader_;
    int readerIndex_ = -1; // the item reader_ reads: the current one, or the next while saving
    vcl::ThreadPtr<ThreadedSdfExporter> exporter_;
    std::vector<RriHeader*> headers_;
    LoadStage stage_ = LoadStage::Idle;
    int currentIndex_ = 0;
    bool succeeded_ = false;
    bool abortRequested_ = false;
    bool someSaveFailed_ = false;
    RunOutcome outcome_ = RunOutcome::Aborted;

    // The service front reads these until the call has ended.
    QString statisticsDeviceName_;
    int statisticsCount_ = 0;
    std::int64_t statisticsDuration_ = 0;
    std::int64_t uploadUserId_ = 0;
    std::int64_t uploadAssessmentId_ = 0;
    QString uploadDeviceName_;
};

} // namespace multiload
