#pragma once

#include "platform/vcl/Form.h"
#include "platform/vcl/Thread.h"
#include "recorders/MergeDecision.h"
#include "recorders/NewHartwatchThreads.h"
#include "recorders/reading/LogList.h"
#include "recorders/reading/ReadResults.h"
#include "recorders/reading/ReaderWindowParts.h"
#include "recorders/reading/ReaderWindows.h"

#include <functional>
#include <memory>

class DBApi;
class MergeOptions;
class QProgressBar;
class THVMButton;
class THVMCheckBox;
class THVMGroupBox;
class THVMLabel;
class StreamedBackups;
class ThreadedSdfExporter;
class LogGrid;
namespace vcl {
class StringGrid;
class Timer;
} // namespace vcl

// Recorder reading: the window that reads one connected HW2 recorder. The reading facade detects
// the recorder through it, shows it modally for a read, and asks it to erase the recorder after
// an upload. The user ticks, re-times and reads logs; the read runs on the driver's worker, the
// merge and the filter on another, the backups on the exporter's, so the window keeps answering.
// When the merge is decided before the read, the acceleration backups are written as the logs come.
class TFormNewHartwatchReader : public vcl::Form, public reading::SecondGenerationReader {
    Q_OBJECT

public:
    // What the window reaches outside itself; the program's own by default.
    struct Environment {
        Hw2Api* api = nullptr;
        DBApi* options = nullptr;
        MergeOptions* mergeOptions = nullptr;
        // The computer's standard time-zone bias in minutes (UTC = local + bias).
        std::function<int()> standardBias;
        std::function<bool(TDateTime)> isValidStart;
        std::function<QString(const QString& userName, std::int64_t userId)> backupFolder;
    };

    // Where a modal show is.
    enum class Stage { Idle, Listing, List, Reading, Building, WritingBackups };

    explicit TFormNewHartwatchReader(QWidget* owner = nullptr);
    ~TFormNewHartwatchReader() override;

    void setEnvironment(Environment environment);

    DeviceSearchOutcome detectDevice() override;
    reading::RecorderFacts facts() const override { return facts_; }
    reading::ReadOutcome read(const reading::ReadRequest& request) override;
    bool deleteLogs() override;
    // The number of connected recorders through the last detection's driver object; 0 without one.
    int getDeviceCount();

    Stage stage() const { return stage_; }
    const LogList& logList() const { return list_; }

    THVMLabel* HVMLabelText2;
    QProgressBar* ProgressBar;
    THVMGroupBox* HVMGroupBoxMeasurements;
    vcl::StringGrid* AdvStringGridLogs;
    THVMButton* ButtonSelectAll;
    THVMGroupBox* HVMGroupBoxOptions;
    THVMCheckBox* HVMCheckBoxSyncTimeZone;
    THVMCheckBox* HVMCheckBoxDeleteLogs;
    THVMCheckBox* CheckBoxAutomatic;
    THVMButton* HVMButtonOK;
    THVMButton* HVMButtonCancel;
    vcl::Timer* TimerHartwatch;
    vcl::Timer* TimerExport;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    void FormClose() override;

private:
    enum class View { List, Progress };

    void ButtonOKClick();
    void ButtonCloseClick();
    void ButtonSelectAllClick();
    void HVMCheckBoxSyncTimeZoneClick();
    void AdvStringGridLogsDateTimeChange(int col, int row, TDateTime value);
    void TimerHartwatchTimer();
    void TimerExportTimer();

    void closeWithError();
    void showWarningsAtShow(bool allValid);
    void startStreamedBackups();
    void handOverReadLogs();
    void buildResults();
    void resultsBuilt();
    void exportBackups();
    void finishRead();
    void setView(View view, const QString& progressTextId = {});
    void enableControls(bool enabled);
    void showStarts();
    void clearAll();
    void informationBox(const QString& messageId);
    // The check box of a warning was ticked ("Do not show this again.").
    bool warningWithOption(const QString& messageId);
    MergeAnswer askMerge(TDateTime limit);
    Hw2Api& api();
    bool eraseReadRecorder();

    Environment environment_;
    reading::ReaderViewControls views_;
    std::unique_ptr<LogGrid> logGrid_;
    std::unique_ptr<TNewHartwatchReader, vcl::ThreadDeleter> reader_;
    std::unique_ptr<ResultBuilder, vcl::ThreadDeleter> builder_;
    // Outlives the exporter, which may wait on it.
    std::unique_ptr<StreamedBackups> streamed_;
    std::unique_ptr<ThreadedSdfExporter, vcl::ThreadDeleter> exporter_;
    // The last erase; one left running by the program's end is waited for when the window goes.
    std::size_t logsHandedOver_ = 0;
    QString backupFolder_;
    std::vector<NewHartwatchLog> logs_;
    LogList list_;
    LoadedMeasurements loaded_;
    reading::ReadRequest request_;
    reading::RecorderFacts facts_;
    std::vector<IbiDataElement> results_;
    // The results the read dropped (too short, already loaded), by their starts.
    DroppedResults dropped_;
    Stage stage_ = Stage::Idle;
    int result_ = 11;
    bool errorFlag_ = false;
    bool automatic_ = false;
    bool readFinished_ = false;
};

// The program's one instance.
extern TFormNewHartwatchReader* FormNewHartwatchReader;
