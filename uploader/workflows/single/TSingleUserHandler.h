#pragma once

#include "records/IbiDataElement.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TIbiDeviceReader;
namespace reading {
class UiDispatcher;
}

namespace singleflows {
class AccountUpload;
class FlowMessages;
class FlowProgress;
} // namespace singleflows

// Single-recorder flows: the upload for an account without the specialist role. It reads the
// connected recorder through the reading facade against the account's own measurements, uploads
// what was read to the account itself (no person, no assessment) and erases the recorder only
// after the service has taken an upload of at least one log and only when the reader window's
// erase box was ticked.
// Every end of the flow resets the facade and fires OnFinished once, after the current handler.
class TSingleUserHandler {
public:
    struct Environment {
        TIbiDeviceReader* reader = nullptr;
        singleflows::AccountUpload* upload = nullptr;
        singleflows::FlowMessages* messages = nullptr;
        singleflows::FlowProgress* progress = nullptr;
        reading::UiDispatcher* dispatcher = nullptr;
        // The logged-in account's user name.
        std::function<QString()> userName;
    };

    explicit TSingleUserHandler(const Environment& environment);
    ~TSingleUserHandler();
    TSingleUserHandler(const TSingleUserHandler&) = delete;
    TSingleUserHandler& operator=(const TSingleUserHandler&) = delete;

    void start();
    void beginRead();
    void onTransferFailed();
    void onTransferComplete();
    void upload();
    void onUploadSucceeded();
    void onUploadFailed();
    void finish();

    // The logs of the current read, owned by the facade.
    const std::vector<IbiDataElement>* results = nullptr;
    // The recorder's serial, sent as the device name of the upload.
    QString deviceSerial;
    std::function<void()> OnFinished;

private:
    // A continuation that does nothing once this object has gone.
    std::function<void()> bound(void (TSingleUserHandler::*method)());

    Environment environment_;
    std::shared_ptr<TSingleUserHandler*> self_;
};
