#pragma once

#include "recorders/DeviceSearchOutcome.h"
#include "records/IbiDataElement.h"
#include "recorders/reading/ReaderWindows.h"
#include "shell/common/HVMDebug.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct RriHeader;

namespace reading {
class HeaderService;
class UiDispatcher;
} // namespace reading

// Reading recorders: the one object through which the program finds a recorder of either
// generation, reads its logs through that generation's reader window and erases it. It reports
// through three closures that a caller writes just before the call that fires them; every closure
// runs later on the user-interface thread, never inside the call that fired it. Only the
// user-interface thread calls it.
class TIbiDeviceReader {
public:
    using Closure = std::function<void()>;

    // What the facade works with; unset windows find nothing and read nothing.
    struct Environment {
        reading::FirstGenerationReader* firstGeneration = nullptr;
        reading::SecondGenerationReader* secondGeneration = nullptr;
        reading::HeaderService* headerService = nullptr;
        reading::UiDispatcher* dispatcher = nullptr;
    };

    enum DeviceType : int { NoDevice = 0, FirstGeneration = 1, SecondGeneration = 2 };
    enum TransferResult : int { TransferFailed = 0, ClosedWithOk = 1, ClosedOtherwise = 2 };

    TIbiDeviceReader();
    explicit TIbiDeviceReader(const Environment& environment);
    ~TIbiDeviceReader();
    TIbiDeviceReader(const TIbiDeviceReader&) = delete;
    TIbiDeviceReader& operator=(const TIbiDeviceReader&) = delete;

    void setEnvironment(const Environment& environment) { environment_ = environment; }
    HVMDebug& traceLog() { return debug_; }

    void clear();
    void reset();
    // Runs the closure later on the user-interface thread; an unset closure is ignored.
    void callLater(const Closure& closure);

    void findHavelmoorDevice();
    void findNewHavelmoorDevice();
    void onHavelmoorDeviceSearchComplete(DeviceSearchOutcome outcome);

    // Fetches the person's headers from the service (unless offline) and then reads through the
    // reader window of the generation found.
    void transferData(std::int64_t userId, const QString& userName, bool offline);
    void onGetUploadsSucceed();
    void onGetUploadsFail();
    void readLogs();

    // The results of the last read, or null when no generation is selected. Valid until the next
    // read.
    const std::vector<IbiDataElement>* getResultsVector() const;
    // False when the erase box was ticked but nothing was erased.
    bool deleteLogs();

    QString getDeviceTypeName() const;
    QString getDeviceSerial() const;
    int getDeviceMajorVersion() const;
    int getDeviceMinorVersion() const;
    int getUsageSeconds() const;
    int getLifetimeMeasurements() const;
    int getDeviceCount() const;

    int deviceType = NoDevice;
    bool offline = false;
    std::int64_t userId = 0;
    QString userName;
    int transferResult = TransferFailed;
    // The reader window's erase box was ticked when the last read ended.
    bool eraseRequested = false;
    DeviceSearchOutcome searchOutcome = SearchFailed;
    // The person's measurement headers; owned here.
    std::vector<RriHeader*> uploads;

    Closure OnSearchComplete;
    Closure OnTransferComplete;
    Closure OnTransferFailed;

    // The program's one instance.
    static TIbiDeviceReader& global();

private:
    class Trace;
    struct PendingHeaders;

    void freeUploads();
    reading::RecorderFacts facts() const;
    bool hasWindow() const;

    HVMDebug debug_;
    Environment environment_;
    std::vector<IbiDataElement> results_;
    // Lets a service answer that comes after this object has gone do nothing.
    std::shared_ptr<TIbiDeviceReader*> self_;
};
