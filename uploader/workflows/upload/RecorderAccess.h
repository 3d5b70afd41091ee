#pragma once

#include "recorders/DeviceSearchOutcome.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

struct IbiDataElement;

// The single-device upload's view of the reading facade: the recorder found by the last search,
// a new search, a read for a person and the erase after an upload. Every continuation runs later
// on the user-interface thread, never inside the call that was given it.
class RecorderAccess {
public:
    using Continuation = std::function<void()>;

    virtual ~RecorderAccess() = default;

    virtual void reset() = 0;
    virtual QString deviceTypeName() const = 0;
    // "-" when no recorder is selected.
    virtual QString deviceSerial() const = 0;
    // -1 where the generation has no such fact.
    virtual int majorVersion() const = 0;
    virtual int minorVersion() const = 0;
    virtual int usageSeconds() const = 0;
    virtual int lifetimeMeasurements() const = 0;

    // Searches for a recorder of the generation (1 or 2); onComplete follows with the outcome.
    virtual void find(int deviceType, Continuation onComplete) = 0;
    virtual DeviceSearchOutcome searchOutcome() const = 0;

    // Fetches the person's stored measurements and reads the recorder through its modal window;
    // onFailed when the stored measurements could not be fetched, onComplete after the window.
    virtual void transferData(std::int64_t userId, const QString& personName, Continuation onComplete,
                              Continuation onFailed) = 0;
    // 0 the read failed, 1 closed with OK, 2 closed otherwise.
    virtual int transferResult() const = 0;
    // The logs chosen in the last read; null when no recorder is selected.
    virtual const std::vector<IbiDataElement>* results() const = 0;
    // The reader's erase box was ticked when the last read ended.
    virtual bool eraseRequested() const = 0;
    // Erases the recorder that was read when the user ticked the erase box, after checking that
    // it is still the recorder that was read; false when the box was ticked but nothing was erased.
    virtual bool deleteLogs() = 0;
};
