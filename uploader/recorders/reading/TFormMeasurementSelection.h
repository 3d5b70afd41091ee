#pragma once

#include "platform/vcl/Form.h"
#include "recorders/reading/LogList.h"

#include <functional>
#include <memory>
#include <vector>

class DBApi;
class LogGrid;
class THVMButton;
class THVMGroupBox;
class ThreadedWSApi;
namespace vcl {
class StringGrid;
}

// Recorder reading: lets the user choose which logs of one HW2 recorder are to be loaded, and
// correct their starts, without reading any data. The batch load windows set userId, logs and
// selection, show it modally and take selection back when result is 1. With a person, the
// person's measurements on the service mark the logs already loaded.
class TFormMeasurementSelection : public vcl::Form {
    Q_OBJECT

public:
    struct Environment {
        ThreadedWSApi* front = nullptr;
        DBApi* options = nullptr;
        std::function<bool(TDateTime)> isValidStart;
        std::function<void()> showWebServiceErrorMessage;
    };

    explicit TFormMeasurementSelection(QWidget* owner = nullptr);
    ~TFormMeasurementSelection() override;

    void setEnvironment(Environment environment);
    const Environment& environment() const { return environment_; }

    std::int64_t userId = 0;
    const std::vector<NewHartwatchLog>* logs = nullptr;
    std::vector<SelectedLog> selection;
    // After OK: the logs that the person's measurements marked as loaded.
    std::vector<std::uint32_t> loadedIds;
    int result = 2;

    // The person's measurements are being asked for.
    bool requestRunning() const { return request_ != nullptr; }
    const LogList& logList() const { return list_; }

    THVMGroupBox* HVMGroupBoxMeasurements;
    vcl::StringGrid* AdvStringGridLogs;
    THVMButton* ButtonSelectAll;
    THVMButton* HVMButtonOK;
    THVMButton* HVMButtonCancel;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    struct Request;

    void HVMButtonOKClick();
    void HVMButtonCancelClick();
    void ButtonSelectAllClick();
    void AdvStringGridLogsDateTimeChange(int col, int row, TDateTime value);
    void onHeadersReceived(const std::shared_ptr<Request>& request);
    void onHeadersFailed(const std::shared_ptr<Request>& request);
    void fillLogGrid(const LoadedMeasurements& loaded);
    void showStartTimeWarning(bool askAgain);

    Environment environment_;
    std::unique_ptr<LogGrid> logGrid_;
    LogList list_;
    std::shared_ptr<Request> request_;
};

// The program's one instance.
extern TFormMeasurementSelection* FormMeasurementSelection;
