#pragma once

#include "program/mainwindow/MainWindowNeighbours.h"

#include <QString>
#include <memory>

class TOfflineHandler;
class TSingleUserHandler;

// Single-recorder flows as the program runs them: the handlers over the program's reading facade,
// the main window's message routines, the shared progress window, the service front and the
// options; the main window starts them as device flows.
namespace singleflows {

// The folder the offline save last wrote into; empty before the first save.
QString savedOfflineFolder();

class SingleUserUploadFlow : public mainwindow::DeviceFlow {
public:
    SingleUserUploadFlow();
    ~SingleUserUploadFlow() override;
    void setOnFinished(mainwindow::Closure closure) override;
    void start() override;

    TSingleUserHandler& handler() { return *handler_; }

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    std::unique_ptr<TSingleUserHandler> handler_;
};

class OfflineSaveFlow : public mainwindow::DeviceFlow {
public:
    OfflineSaveFlow();
    ~OfflineSaveFlow() override;
    void setOnFinished(mainwindow::Closure closure) override;
    void start() override;

    TOfflineHandler& handler() { return *handler_; }

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    std::unique_ptr<TOfflineHandler> handler_;
};

} // namespace singleflows
