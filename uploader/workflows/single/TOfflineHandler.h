#pragma once

#include "files/ThreadedSdfExporter.h"
#include "platform/vcl/Thread.h"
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
class FlowMessages;
class FlowProgress;
} // namespace singleflows
namespace vcl {
class Timer;
}

// Single-recorder flows: the offline save. Logged out, it reads the connected recorder through the
// reading facade without the service, asks for a file name and folder, writes every result as an
// SDF file (with its zipped acceleration file) on a worker, and erases the recorder only when
// every file was written, on the disk, and the reader window's erase box was ticked. A failed
// write is told to the user, removes the files the save did write and leaves the recorder as it
// was. Every end resets the facade and fires OnFinished
// once, after the current handler.
class TOfflineHandler {
public:
    struct Environment {
        TIbiDeviceReader* reader = nullptr;
        singleflows::FlowMessages* messages = nullptr;
        singleflows::FlowProgress* progress = nullptr;
        reading::UiDispatcher* dispatcher = nullptr;
        // The folder of the previous save (the files root the first time), and storing a new one.
        std::function<QString()> savedFolder;
        std::function<void(const QString&)> storeFolder;
        // The save dialog: (folder, proposed name, title identifier) to the chosen path, empty
        // for Cancel.
        std::function<QString(const QString&, const QString&, const QString&)> chooseFile;
        int pollIntervalMs = 1000;
    };

    explicit TOfflineHandler(const Environment& environment);
    ~TOfflineHandler();
    TOfflineHandler(const TOfflineHandler&) = delete;
    TOfflineHandler& operator=(const TOfflineHandler&) = delete;

    void start();
    void onTransferComplete();
    void onTimer();
    void finish();

    // True while the export runs.
    bool exporting() const { return exporter != nullptr; }

    vcl::ThreadPtr<ThreadedSdfExporter> exporter;
    std::function<void()> OnFinished;

private:
    void save(const std::vector<IbiDataElement>& results);
    void end();

    Environment environment_;
    std::unique_ptr<vcl::Timer> timer_;
    QString folder_;
    std::shared_ptr<TOfflineHandler*> self_;
};
