/*
 * Connects the two single-recorder flows, the upload to the user's account and the save to a file,
 * to the program's messages, progress window, service front and options. Each flow owns a Parts
 * object with its adapters and a handler that holds pointers to them; start and setOnFinished only
 * pass the call to that handler. Both handlers work on the same shared recorder reader. User name,
 * folders and file dialog are given as closures, so they are looked up when a flow needs them and
 * not when it is built.
 */
#include "program/ProgramSingleFlows.h"

#include "platform/vcl/Prompts.h"
#include "program/mainwindow/TFormMain.h"
#include "recorders/reading/TIbiDeviceReader.h"
#include "recorders/reading/UiDispatcher.h"
#include "shell/common/TCommon.h"
#include "shell/common/TextWithValue.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/controls/TFormProgress.h"
#include "shell/options/DBApi.h"
#include "shell/texts/TLocalizationHandler.h"
#include "webservice/FrontStart.h"
#include "webservice/ThreadedWSApi.h"
#include "webservice/WSApi.h"
#include "webservice/failuretext/ServiceFailureText.h"
#include "workflows/single/AccountUpload.h"
#include "workflows/single/FlowReporting.h"
#include "workflows/single/TOfflineHandler.h"
#include "workflows/single/TSingleUserHandler.h"

namespace singleflows {
// The flows' parts have a namespace of their own, not an anonymous one: the flows' Parts, classes
// with linkage, hold them.
namespace flowparts {

// Reading and storing share this key, so the folder stored by a save is the one savedOfflineFolder
// returns at the next start.
const QString offlineSaveDirKey = QStringLiteral("OfflineSaveDir");

class MainWindowMessages : public FlowMessages {
public:
    void connectionProblem(const QString& deviceTypeName) override {
        if (FormMain)
            FormMain->showDeviceMessage(deviceTypeName, TFormMain::DeviceMessage::ConnectionProblem);
    }
    // The cause is read from the front when the message is shown, so call this before another
    // request can replace the last failure.
    void webServiceError() override {
        if (FormMain)
            FormMain->showWebServiceErrorMessage(
                serviceFailureCauseText(ThreadedWSApi::global().lastFailure()));
    }
    void uploadCompleted() override {
        if (FormMain)
            FormMain->showUploadCompletedMessage();
    }
    void savedToFiles() override {
        showMessageBox(QStringLiteral("form_offline_text3"), QStringLiteral("form_offline_text1"),
                       DialogIcon::Information, true);
    }
    void saveFailed(const QString& folder) override {
        // The folder has to be inserted into the text, so both texts are localized here and the
        // last argument is false. The other boxes pass text ids with true.
        showMessageBox(textWithValue(localizedText("form_offline_write_failed"), folder),
                       localizedText("form_offline_text1"), DialogIcon::Error, false);
    }
    void unusablePrefix() override {
        showMessageBox(QStringLiteral("form_multi_offline_bad_prefix"), QStringLiteral("form_offline_text1"),
                       DialogIcon::Warning, true);
    }
    void nothingLoadedNothingErased() override {
        showMessageBox(QStringLiteral("form_reader_nothing_loaded_not_erased"),
                       QStringLiteral("form_offline_text1"), DialogIcon::Information, true);
    }
};

class SharedProgress : public FlowProgress {
public:
    void show(const QString& captionId, const QString& textId) override {
        // Without the window the flow simply runs on with no progress shown. Otherwise the texts
        // are set before show(), so the window does not appear with those of an earlier use.
        if (!FormProgress)
            return;
        FormProgress->setCaptionId(captionId);
        FormProgress->setTextId(textId);
        FormProgress->setMarquee(true);
        FormProgress->show();
    }
    void close() override { closeFormProgress(); }
};

class FrontAccountUpload : public AccountUpload {
public:
    bool start(const QString* deviceName, int majorVersion, int minorVersion,
               const std::vector<IbiDataElement>* logs, Continuation onSuccess,
               Continuation onFailure) override {
        ThreadedWSApi& front = ThreadedWSApi::global();
        return startWithContinuations(
            front,
            [&] {
                // The lambda refers to this call's arguments and may run only during the call.
                // deviceName and logs go on as plain pointers, so the caller must keep both alive
                // while the upload runs.
                return front.uploadRriData(nullptr, nullptr, deviceName, majorVersion, minorVersion, logs,
                                           false);
            },
            std::move(onSuccess), std::move(onFailure));
    }
};

} // namespace flowparts

using namespace flowparts;

struct SingleUserUploadFlow::Parts {
    MainWindowMessages messages;
    SharedProgress progress;
    FrontAccountUpload upload;
};

// The handler gets plain pointers into parts_, so the parts must be built first and must outlive
// it.
SingleUserUploadFlow::SingleUserUploadFlow() : parts_(std::make_unique<Parts>()) {
    TSingleUserHandler::Environment environment;
    environment.reader = &TIbiDeviceReader::global();
    environment.upload = &parts_->upload;
    environment.messages = &parts_->messages;
    environment.progress = &parts_->progress;
    environment.dispatcher = &reading::uiThreadDispatcher();
    // Asked at the time of use: the flow is built before the login window exists, and a name
    // copied here would miss a later login.
    environment.userName = [] { return WSApi::global().getUserName(); };
    handler_ = std::make_unique<TSingleUserHandler>(environment);
}

// Defined here because destroying parts_ needs the complete Parts type.
SingleUserUploadFlow::~SingleUserUploadFlow() = default;

void SingleUserUploadFlow::setOnFinished(mainwindow::Closure closure) {
    handler_->OnFinished = std::move(closure);
}

void SingleUserUploadFlow::start() {
    handler_->start();
}

// Gives an empty text when no folder was ever stored. The handler's own question below falls back
// to the files root instead, so the start-up sweep is not sent there by default.
QString savedOfflineFolder() {
    return dbApi().getString(offlineSaveDirKey, QString());
}

struct OfflineSaveFlow::Parts {
    MainWindowMessages messages;
    SharedProgress progress;
};

OfflineSaveFlow::OfflineSaveFlow() : parts_(std::make_unique<Parts>()) {
    TOfflineHandler::Environment environment;
    environment.reader = &TIbiDeviceReader::global();
    environment.messages = &parts_->messages;
    environment.progress = &parts_->progress;
    environment.dispatcher = &reading::uiThreadDispatcher();
    // The fallback is an argument and so is worked out at each call, even when a folder is stored.
    environment.savedFolder = [] { return dbApi().getString(offlineSaveDirKey, common().getFilesRootDir()); };
    environment.storeFolder = [](const QString& folder) { dbApi().setString(offlineSaveDirKey, folder); };
    // FormMain is read when the dialog opens, since it does not exist yet when this closure is
    // made. The title arrives as a text id and is localized at that moment.
    environment.chooseFile = [](const QString& folder, const QString& name, const QString& titleId) {
        return vcl::saveFileDialog({FormMain, localizedText(titleId), folder, name});
    };
    handler_ = std::make_unique<TOfflineHandler>(environment);
}

OfflineSaveFlow::~OfflineSaveFlow() = default;

void OfflineSaveFlow::setOnFinished(mainwindow::Closure closure) {
    handler_->OnFinished = std::move(closure);
}

void OfflineSaveFlow::start() {
    handler_->start();
}

} // namespace singleflows
