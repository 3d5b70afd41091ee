#pragma once

#include "recorders/DeviceSearchOutcome.h"
#include "records/IbiDataElement.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

struct RriHeader;

// What the reading facade asks of the two reader windows. The facade owns the search outcome, the
// closures and the service call; the windows own the recorder, the log list and the read.
namespace reading {

// One read: whose logs, and the headers of what the service already holds for that person.
struct ReadRequest {
    QString userName;
    std::int64_t userId = 0;
    // Null offline: nothing is marked as loaded and no backup is written.
    const std::vector<RriHeader*>* headers = nullptr;
    bool checkLoaded = false;
};

// How a modal read ended.
struct ReadOutcome {
    bool errorFlag = false;
    // 1 after a finished OK (possibly with no results), anything else when the user left.
    int result = 0;
    std::vector<IbiDataElement> results;
    // The erase box was ticked (by the user or the automatic mode) when the window closed.
    bool eraseRequested = false;
};

// Facts of the recorder found by the last search; -1 where the generation has no such fact.
struct RecorderFacts {
    QString serial;
    int majorVersion = -1;
    int minorVersion = -1;
    std::int64_t usageSeconds = -1;
    std::int64_t lifetimeMeasurements = -1;
    int deviceCount = 0;
};

// The first-generation (serial) reader window.
class FirstGenerationReader {
public:
    virtual ~FirstGenerationReader() = default;
    // Searches on a worker; the closure runs later on the user-interface thread.
    virtual void startSearch(std::function<void(DeviceSearchOutcome)> onComplete) = 0;
    virtual RecorderFacts facts() const = 0;
    // Shows the window modally over the recorder found by the last search.
    virtual ReadOutcome read(const ReadRequest& request) = 0;
    // Erases the recorder that was read when the user ticked the erase box. False when nothing
    // was erased although the box was ticked.
    virtual bool deleteLogs() = 0;
};

// The second-generation (USB) reader window.
class SecondGenerationReader {
public:
    virtual ~SecondGenerationReader() = default;
    // Synchronous: counts the recorders and, with exactly one, reads its status and log count.
    virtual DeviceSearchOutcome detectDevice() = 0;
    virtual RecorderFacts facts() const = 0;
    virtual ReadOutcome read(const ReadRequest& request) = 0;
    // Erases the recorder that was read when the user ticked the erase box, and only after
    // checking that the recorder at that position still has the serial that was read. False when
    // nothing was erased although the box was ticked.
    virtual bool deleteLogs() = 0;
};

} // namespace reading
