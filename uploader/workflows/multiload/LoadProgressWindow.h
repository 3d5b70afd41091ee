#pragma once

#include "platform/vcl/Form.h"
#include "workflows/multiload/MultiLoadRun.h"

#include <functional>
#include <memory>
#include <vector>

class THVMBitBtn;
class THVMLabel;
class QLabel;

// Loading several recorders at once: what the two progress windows share. The window runs one
// MultiLoadRun per showing, started after the show; Abort, Esc and the close box ask the run to
// stop and the window closes only once the running step has ended.
class LoadProgressWindow : public vcl::Form, public multiload::LoadView {
    Q_OBJECT

public:
    struct Environment {
        multiload::MultiLoadRun::Environment run;
        std::function<void()> showWebServiceErrorMessage;
    };

    LoadProgressWindow(multiload::LoadMode mode, QWidget* owner);
    ~LoadProgressWindow() override;

    void setEnvironment(Environment environment) { environment_ = std::move(environment); }

    // Filled by the set-up window before the modal show; emptied when the window closes.
    std::vector<RecorderLoadItem> items;
    // Every item went through.
    bool succeeded = false;

    const multiload::MultiLoadRun* run() const { return run_.get(); }

    QLabel* LabelDeviceInfo = nullptr;
    THVMBitBtn* ButtonAbort = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    void FormClose() override;

    // LoadView
    void showCurrentDevice(int index, int count, const QString& serial) override;
    void showDeviceMessage(const QString& textId, const QString& serial, multiload::MessageKind kind,
                           int count) override;
    void showServiceError() override;
    void showCompletion(const QString& textId) override;
    MergeAnswer askMerge(TDateTime limit) override;
    void runEnded(multiload::RunOutcome outcome) override;

    // The caption's text identifier and the bars' ranges for this many items.
    virtual QString captionId() const = 0;
    virtual void prepareBars(int itemCount) = 0;

private:
    void ButtonAbortClick();

    multiload::LoadMode mode_;
    Environment environment_;
    std::unique_ptr<multiload::MultiLoadRun> run_;
    bool mayClose_ = true;
};

// The program's environment: the linked driver, the service front, the options database.
LoadProgressWindow::Environment programLoadEnvironment();
