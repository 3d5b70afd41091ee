#pragma once

#include "platform/vcl/Form.h"
#include "platform/vcl/Thread.h"
#include "recorders/HartwatchThreads.h"
#include "recorders/MergeDecision.h"
#include "recorders/reading/FirstGenerationSearch.h"
#include "recorders/reading/LogList.h"
#include "recorders/reading/ReadResults.h"
#include "recorders/reading/ReaderWindowParts.h"
#include "recorders/reading/ReaderWindows.h"

#include <functional>
#include <memory>

class DBApi;
class LogGrid;
class MergeOptions;
class QProgressBar;
class TFormHartwatchWriter;
class THVMButton;
class THVMCheckBox;
class THVMGroupBox;
class THVMLabel;
class ThreadedSdfExporter;
namespace vcl {
class StringGrid;
class Timer;
} // namespace vcl

// Recorder reading: the window that reads a first-generation recorder. The reading facade
// searches through it (without showing it), shows it modally for a read, and asks it to erase
// the recorder after an upload. Every log is read on the recorder's worker; the user ticks,
// re-times and corrects the logs; the merge runs on another worker and the backups on the
// exporter's, so the window keeps answering.
class TFormHartwatchReader : public vcl::Form, public reading::FirstGenerationReader {
    Q_OBJECT

public:
    // What the window reaches outside itself; the program's own by default.
    struct Environment {
        HmoorApi* api = nullptr;
        Sleeper* sleeper = nullptr;
        DBApi* options = nullptr;
        MergeOptions* mergeOptions = nullptr;
        // The computer's standard time-zone bias in minutes (UTC = local + bias).
        std::function<int()> standardBias;
        std::function<bool(TDateTime)> isValidStart;
        std::function<QString(const QString& userName, std::int64_t userId)> backupFolder;
        // The wait window of the erase; the program's one instance when null.
        TFormHartwatchWriter* writer = nullptr;
    };

    // Where a modal show is.
    enum class Stage { Idle, Reading, List, Building, WritingBackups };

    explicit TFormHartwatchReader(QWidget* owner = nullptr);
    ~TFormHartwatchReader() override;

    // Replaces the environment; only between shows (the search keeps the driver it started with).
    void setEnvironment(Environment environment);

    void startSearch(std::function<void(DeviceSearchOutcome)> onComplete) override;
    reading::RecorderFacts facts() const override;
    reading::ReadOutcome read(const reading::ReadRequest& request) override;
    bool deleteLogs() override;

    Stage stage() const { return stage_; }
    const LogList& logList() const { return list_; }
    const reading::FirstGenerationSearch& search() const { return *search_; }

    THVMLabel* HVMLabelText2;
    QProgressBar* ProgressBar;
    THVMGroupBox* HVMGroupBoxMeasurements;
    vcl::StringGrid* AdvStringGridLogs;
    THVMLabel* HVMLabel1;
    THVMButton* ButtonSelectAll;
    THVMGroupBox* HVMGroupBoxOptions;
    THVMCheckBox* HVMCheckBoxSyncTimeZone;
    THVMCheckBox* HVMCheckBoxDeleteLogs;
    THVMCheckBox* CheckBoxAutomatic;
    THVMButton* HVMButtonOK;
    THVMButton* HVMButtonCancel;
    vcl::Timer* TimerHartwatch;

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

    void readFinished();
    void closeWithError();
    void showWarningsAtShow(bool allValid);
    // Shifts every start by the recorder's time-zone correction, forwards or back; false (and
    // the user told) when the recorder's time-zone text cannot be used.
    bool applyTimeZoneCorrection(bool forward);
    void startBuilding(std::vector<IbiDataElement> elements);
    void resultsBuilt();
    void exportBackups();
    void backupsWritten();
    void finishRead();
    void showList();
    void setView(View view, const QString& progressTextId = {});
    void enableControls(bool enabled);
    void showStarts();
    void clearState();
    void informationBox(const QString& messageId);
    // The check box of a warning was ticked ("Do not show this again.").
    bool warningWithOption(const QString& messageId);
    MergeAnswer askMerge(TDateTime limit);
    HmoorApi& api();
    Sleeper& sleeper();

    Environment environment_;
    reading::ReaderViewControls views_;
    std::unique_ptr<reading::FirstGenerationSearch> search_;
    std::unique_ptr<LogGrid> logGrid_;
    vcl::ThreadPtr<THartwatchReader> reader_;
    std::unique_ptr<ResultBuilder, vcl::ThreadDeleter> builder_;
    std::unique_ptr<ThreadedSdfExporter, vcl::ThreadDeleter> exporter_;
    LogList list_;
    LoadedMeasurements loaded_;
    reading::ReadRequest request_;
    std::vector<IbiDataElement> results_;
    Stage stage_ = Stage::Idle;
    int result_ = 11;
    bool errorFlag_ = false;
    bool readDone_ = false;
};

// The program's one instance.
extern TFormHartwatchReader* FormHartwatchReader;
