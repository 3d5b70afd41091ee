#pragma once

#include "platform/core/DateTime.h"
#include "platform/vcl/Form.h"
#include "platform/vcl/Thread.h"
#include "recorders/Hw2Api.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TFormNewHartwatchConf;
class THVMButton;
class THVMLabel;
class TNewHartwatchReader;
class TNewMultiHartwatchReader;
class TNewMultiHartwatchWriter;
struct NewHartwatchMultiInfo;
namespace vcl {
class StringGrid;
class Timer;
} // namespace vcl

// Manages every connected HW2 recorder at once: one row per readable recorder with its serial,
// a running clock, memory and battery, and per-row Sync, Clear and Open...; one button sets every
// clock and clears every recorder. Reading and the sync-and-clear pass run on workers polled by
// timers; a row's Clear runs on a worker while the windows take no input, its other actions are
// single driver calls. The rows keep the records of the pass that filled them. A row's action
// looks for the recorder by the row's serial when it starts and acts on that one only, or tells
// the user it is gone; while the rows are being read again (or written) no row can be acted on.
class TFormMultiNewHartwatchConf : public vcl::Form {
    Q_OBJECT

public:
    // What the window reaches outside itself; the program's by default.
    struct Environment {
        Hw2Api* api = nullptr;
        std::function<TDateTime()> now;
        std::function<std::int64_t()> tickCount;
        TFormNewHartwatchConf* configuration = nullptr;
    };

    explicit TFormMultiNewHartwatchConf(QWidget* owner = nullptr);
    ~TFormMultiNewHartwatchConf() override;

    void setEnvironment(Environment environment) { environment_ = std::move(environment); }

    // True when more than one recorder is connected; it must run before the window is shown.
    bool hasSeveralDevices();

    THVMLabel* HVMLabel1;
    vcl::StringGrid* TheGrid;
    THVMButton* ButtonMultiSyncAndClear;
    THVMButton* ButtonClose;
    vcl::Timer* LoadTimer;
    vcl::Timer* ClockTimer;
    vcl::Timer* WriteTimer;

    // Grid columns.
    enum Column { SerialColumn = 0, ClockColumn = 1, MemoryColumn = 2, BatteryColumn = 3, OpenColumn = 4 };

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    void FormClose() override;

private:
    void loadDevices();
    // True while a pass reads the recorders or the sync-and-clear pass runs: no row action then.
    bool busy() const;
    void OnLoadTimer();
    void OnClockTimer();
    void OnWriteTimer();
    void TheGridButtonClick(int col, int row);
    void ButtonMultiSyncAndClearClick();
    void fillGrid();
    // Every column at its contents' width, the window grown to show them all.
    void fitGrid();
    void addRowButton(int col, int row, int designedWidth, const QString& caption, Qt::Alignment alignment);
    void showRow(int row);
    void syncRow(int row);
    void clearRow(int row);
    void openRow(int row);
    NewHartwatchMultiInfo* record(int row) const;
    // Where the row's recorder is now (kept in its record); none after telling the user it is gone.
    std::optional<int> findRowRecorder(NewHartwatchMultiInfo& row, const QString& titleId);
    void enableActions(bool enabled);
    TNewHartwatchReader& device();
    void showProgress(const QString& captionId, const QString& textId);
    void closeProgress();
    Environment programEnvironment() const;

    Environment environment_;
    std::unique_ptr<TNewHartwatchReader> device_;
    vcl::ThreadPtr<TNewMultiHartwatchReader> reader_;
    // The records the rows show, taken from the pass that filled them.
    std::vector<std::unique_ptr<NewHartwatchMultiInfo>> records_;
    vcl::ThreadPtr<TNewMultiHartwatchWriter> writer_;
};

// The program's one instance.
extern TFormMultiNewHartwatchConf* FormMultiNewHartwatchConf;
