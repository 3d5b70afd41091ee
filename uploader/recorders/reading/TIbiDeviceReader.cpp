/*
 * Puts one interface over the two recorder generations, each read through its own window from the
 * environment. A search sets deviceType, which then decides where every later call goes, so it has
 * to come first. transferData() gets the person's headers from the service unless the read is
 * offline, and readLogs() then runs the window and keeps its results and outcome. Completions are
 * posted through the dispatcher as closures, also on failure, so that the caller is not left
 * waiting.
 */
#include "recorders/reading/TIbiDeviceReader.h"

#include "recorders/reading/HeaderService.h"
#include "recorders/reading/UiDispatcher.h"
#include "webservice/ServerRecords.h"

#include <algorithm>
#include <limits>

// Entry and exit lines of a method in the facade's trace log.
class TIbiDeviceReader::Trace {
public:
    Trace(const HVMDebug& log, const char* method) : log_(log), method_(QLatin1String(method)) {
        log_.write(QStringLiteral("Entering TIbiDeviceReader::") + method_);
    }
    ~Trace() { log_.write(QStringLiteral("Leaving TIbiDeviceReader::") + method_); }
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

private:
    // Only a reference, so the log has to outlive the trace; a local trace in a method of the
    // facade that owns the log meets this.
    const HVMDebug& log_;
    QString method_;
};

// Headers that a running request writes into; they become the facade's only when it succeeds, so
// a refused or failed request never touches the headers of the previous read.
struct TIbiDeviceReader::PendingHeaders {
    std::vector<RriHeader*> items;
    // Frees only what is still in the list; after a success it is empty, because the headers have
    // moved to the facade.
    ~PendingHeaders() {
        for (RriHeader* header : items)
            delete header;
    }
};

namespace {

// Values outside the range of int stop at its limit instead of wrapping round: with a 32-bit int,
// 3000000000 becomes 2147483647.
int clampedToInt(std::int64_t value) {
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

TIbiDeviceReader::TIbiDeviceReader() : TIbiDeviceReader(Environment{}) {}

// Callbacks hold only a weak pointer to self_. Once the facade is gone, lock() gives null and a
// late answer is ignored.
TIbiDeviceReader::TIbiDeviceReader(const Environment& environment)
    : environment_(environment), self_(std::make_shared<TIbiDeviceReader*>(this)) {
    const Trace trace(debug_, "TIbiDeviceReader");
}

TIbiDeviceReader::~TIbiDeviceReader() {
    const Trace trace(debug_, "~TIbiDeviceReader");
    freeUploads();
}

TIbiDeviceReader& TIbiDeviceReader::global() {
    static TIbiDeviceReader instance;
    return instance;
}

void TIbiDeviceReader::freeUploads() {
    // uploads owns its headers through plain pointers. It is emptied too, so a second call finds
    // nothing to delete twice.
    for (RriHeader* header : uploads)
        delete header;
    uploads.clear();
}

void TIbiDeviceReader::clear() {
    const Trace trace(debug_, "clear");
    // Leaves results_ and uploads alone; the results are out of reach all the same, since
    // getResultsVector() gives null for NoDevice.
    deviceType = NoDevice;
    userId = 0;
    searchOutcome = SearchFailed;
    transferResult = TransferFailed;
    eraseRequested = false;
}

void TIbiDeviceReader::reset() {
    const Trace trace(debug_, "reset");
    clear();
}

void TIbiDeviceReader::callLater(const Closure& closure) {
    const Trace trace(debug_, "callLater");
    // With no closure set or no dispatcher the notice is dropped silently.
    if (!closure || !environment_.dispatcher)
        return;
    environment_.dispatcher->post(closure);
}

void TIbiDeviceReader::findHavelmoorDevice() {
    const Trace trace(debug_, "findHavelmoorDevice");
    clear();
    deviceType = FirstGeneration;
    // A missing window is reported as a search that found nothing, so OnSearchComplete is still
    // posted.
    if (!environment_.firstGeneration) {
        onHavelmoorDeviceSearchComplete(NoDeviceFound);
        return;
    }
    std::weak_ptr<TIbiDeviceReader*> self = self_;
    environment_.firstGeneration->startSearch([self](DeviceSearchOutcome outcome) {
        if (const auto reader = self.lock())
            (*reader)->onHavelmoorDeviceSearchComplete(outcome);
    });
}

void TIbiDeviceReader::onHavelmoorDeviceSearchComplete(DeviceSearchOutcome outcome) {
    const Trace trace(debug_, "onHavelmoorDeviceSearchComplete");
    searchOutcome = outcome;
    callLater(OnSearchComplete);
}

void TIbiDeviceReader::findNewHavelmoorDevice() {
    const Trace trace(debug_, "findNewHavelmoorDevice");
    clear();
    deviceType = SecondGeneration;
    // This search is over when detectDevice() returns, while the first generation answers through
    // a callback; posting the closure lets the caller treat both alike.
    searchOutcome =
        environment_.secondGeneration ? environment_.secondGeneration->detectDevice() : NoDeviceFound;
    callLater(OnSearchComplete);
}

void TIbiDeviceReader::transferData(std::int64_t user, const QString& name, bool offlineRead) {
    const Trace trace(debug_, "transferData");
    userId = user;
    userName = name;
    offline = offlineRead;
    // An offline read needs no service: the headers of an earlier person are dropped, and
    // readLogs() passes on neither person nor headers.
    if (offline) {
        freeUploads();
        readLogs();
        return;
    }
    // The service writes through a plain pointer to items. Both closures share the ownership, so
    // the target lives as long as the service holds either of them.
    auto pending = std::make_shared<PendingHeaders>();
    std::weak_ptr<TIbiDeviceReader*> self = self_;
    auto onSuccess = [self, pending] {
        if (const auto reader = self.lock()) {
            (*reader)->freeUploads();
            (*reader)->uploads = std::move(pending->items);
            // A vector that was moved from has no guaranteed content; clearing it makes sure
            // ~PendingHeaders() does not delete headers that uploads now owns.
            pending->items.clear();
            (*reader)->onGetUploadsSucceed();
        }
    };
    auto onFailure = [self, pending] {
        if (const auto reader = self.lock())
            (*reader)->onGetUploadsFail();
    };
    // The service runs one call at a time; a refused start would leave the caller waiting for
    // a closure that never comes.
    if (!environment_.headerService ||
        !environment_.headerService->getMeasurementHeaders(userId, &pending->items, std::move(onSuccess),
                                                           std::move(onFailure))) {
        callLater(OnTransferFailed);
        return;
    }
    freeUploads();
}

void TIbiDeviceReader::onGetUploadsSucceed() {
    const Trace trace(debug_, "onGetUploadsSucceed");
    readLogs();
}

void TIbiDeviceReader::onGetUploadsFail() {
    const Trace trace(debug_, "onGetUploadsFail");
    callLater(OnTransferFailed);
}

// Checks the type and its window together, so that readLogs() can use the window's pointer without
// a further test.
bool TIbiDeviceReader::hasWindow() const {
    return (deviceType == FirstGeneration && environment_.firstGeneration) ||
           (deviceType == SecondGeneration && environment_.secondGeneration);
}

void TIbiDeviceReader::readLogs() {
    const Trace trace(debug_, "readLogs");
    // Without a recorder type there is no window to read with; the caller still hears that the
    // read failed instead of waiting for ever.
    if (!hasWindow()) {
        transferResult = TransferFailed;
        callLater(OnTransferComplete);
        return;
    }
    reading::ReadRequest request;
    if (!offline) {
        request.userName = userName;
        request.userId = userId;
        // The window gets a pointer to the facade's own list, so uploads must stay unchanged while
        // the read runs.
        request.headers = &uploads;
        request.checkLoaded = true;
    }
    // Cleared before the window opens, so results of an earlier read are never mixed up with this
    // one.
    results_.clear();
    reading::ReadOutcome outcome = deviceType == FirstGeneration
                                       ? environment_.firstGeneration->read(request)
                                       : environment_.secondGeneration->read(request);
    // The error flag wins over the result: 11 with the flag is TransferFailed, 11 without it
    // ClosedOtherwise, and 1 without it ClosedWithOk.
    if (outcome.errorFlag)
        transferResult = TransferFailed;
    else
        transferResult = outcome.result == 1 ? ClosedWithOk : ClosedOtherwise;
    results_ = std::move(outcome.results);
    // Only noted here; nothing is erased until deleteLogs() is called.
    eraseRequested = outcome.eraseRequested;
    callLater(OnTransferComplete);
}

const std::vector<IbiDataElement>* TIbiDeviceReader::getResultsVector() const {
    const Trace trace(debug_, "getResultsVector");
    // The pointer leads to the facade's own vector, whose contents the next read replaces; without
    // a recorder type it is null.
    return deviceType == FirstGeneration || deviceType == SecondGeneration ? &results_ : nullptr;
}

bool TIbiDeviceReader::deleteLogs() {
    const Trace trace(debug_, "deleteLogs");
    if (deviceType == FirstGeneration && environment_.firstGeneration)
        return environment_.firstGeneration->deleteLogs();
    if (deviceType == SecondGeneration && environment_.secondGeneration)
        return environment_.secondGeneration->deleteLogs();
    // Without a window there is nothing to erase, which counts as success.
    return true;
}

reading::RecorderFacts TIbiDeviceReader::facts() const {
    if (deviceType == FirstGeneration && environment_.firstGeneration)
        return environment_.firstGeneration->facts();
    if (deviceType == SecondGeneration && environment_.secondGeneration)
        return environment_.secondGeneration->facts();
    return {};
}

QString TIbiDeviceReader::getDeviceTypeName() const {
    const Trace trace(debug_, "getDeviceTypeName");
    switch (deviceType) {
    case FirstGeneration:
        return QStringLiteral("Havelmoor Hartwatch");
    case SecondGeneration:
        return QStringLiteral("Havelmoor Hartwatch 2");
    default:
        return {};
    }
}

QString TIbiDeviceReader::getDeviceSerial() const {
    const Trace trace(debug_, "getDeviceSerial");
    // Without a recorder type the serial is a dash; with one it is whatever the facts hold, which
    // may be empty.
    if (deviceType != FirstGeneration && deviceType != SecondGeneration)
        return QStringLiteral("-");
    return facts().serial;
}

int TIbiDeviceReader::getDeviceMajorVersion() const {
    const Trace trace(debug_, "getDeviceMajorVersion");
    // -1 stands for not available, also for a first generation recorder; the minor version, usage
    // and lifetime getters below do the same.
    return deviceType == SecondGeneration ? facts().majorVersion : -1;
}

int TIbiDeviceReader::getDeviceMinorVersion() const {
    const Trace trace(debug_, "getDeviceMinorVersion");
    return deviceType == SecondGeneration ? facts().minorVersion : -1;
}

int TIbiDeviceReader::getUsageSeconds() const {
    const Trace trace(debug_, "getUsageSeconds");
    return deviceType == SecondGeneration ? clampedToInt(facts().usageSeconds) : -1;
}

int TIbiDeviceReader::getLifetimeMeasurements() const {
    const Trace trace(debug_, "getLifetimeMeasurements");
    return deviceType == SecondGeneration ? clampedToInt(facts().lifetimeMeasurements) : -1;
}

int TIbiDeviceReader::getDeviceCount() const {
    // Unlike the getters above, this gives 0 and not -1 for anything but the second generation.
    return deviceType == SecondGeneration ? facts().deviceCount : 0;
}
