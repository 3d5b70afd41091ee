#pragma once

#include "platform/vcl/Events.h"
#include "platform/vcl/Form.h"
#include "workflows/upload/MultiUserFlow.h"
#include "workflows/upload/WindowUploadDialogs.h"

#include <memory>

class THVMBitBtn;
class THVMGroupBox;
namespace vcl {
class StringGrid;
}

// The specialist's upload from one connected recorder at a time, each recorder for its own
// person. The window stays hidden until the first upload of a sequence has succeeded; then it
// lists the sequence's uploads, grouped by person, with "Load from another device..." and
// "Close". Every question of a cycle is a modal window of its own.
//
// The caller sets OnProcessFinished and calls uploadFromDevice; OnProcessFinished fires once when
// the sequence ends (No to the another-recorder question before any upload, or Close, or the
// close box), after the handler that ended it.
class TFormMultiUser : public vcl::Form, private MultiUserFlow::View {
    Q_OBJECT

public:
    explicit TFormMultiUser(QWidget* owner = nullptr);
    ~TFormMultiUser() override;

    // The services, the recorder, the dialogs and the options the chain works with.
    void setEnvironment(MultiUserFlow::Environment environment);
    // The program's own: the reading facade, the asynchronous service front, the program's
    // dialogs with the main window's messages, the options database and the event loop.
    void connectProgram(WindowUploadDialogs::MainWindowMessages messages);

    vcl::NotifyEvent OnProcessFinished;

    // Starts a sequence for the recorder found (1 first generation, 2 second); false while one runs.
    bool uploadFromDevice(int deviceType);
    const MultiUserFlow& flow() const { return flow_; }

    THVMGroupBox* GroupBoxUploads;
    vcl::StringGrid* AdvStringGridLogs;
    THVMBitBtn* ButtonLoadMore;
    THVMBitBtn* ButtonClose;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;
    void FormClose() override;

private:
    void ButtonLoadMoreClick();
    void ButtonCloseClick();
    void setHeaders();

    void clearUploads() override;
    void addUploads(const std::vector<IbiDataElement>& logs, const QString& personName) override;
    void showWindow() override;
    void hideWindow() override;
    void setButtonsEnabled(bool enabled) override;

    MultiUserFlow flow_;
    std::unique_ptr<RecorderAccess> recorder_;
    std::unique_ptr<UploadDialogs> dialogs_;
    // Set while Close or the close box ends the sequence, so the close is not asked twice.
    bool closingBySequence_ = false;
};

// The program's one instance.
extern TFormMultiUser* FormMultiUser;
