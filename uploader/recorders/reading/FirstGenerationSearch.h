#pragma once

#include "platform/vcl/Thread.h"
#include "recorders/DeviceSearchOutcome.h"
#include "recorders/HartwatchThreads.h"

#include <QString>
#include <functional>
#include <memory>

namespace vcl {
class Timer;
}

// Reading recorders: the search half of the first-generation reader. A search runs on a worker
// (find the recorder, read its settings, write nothing back) and a 200 ms timer on the
// user-interface thread reports its outcome. Reading and erasing are the reader window's.
namespace reading {

class FirstGenerationSearch {
public:
    static constexpr int pollIntervalMs = 200;

    explicit FirstGenerationSearch(HmoorApi& api = hmoorDriver(), Sleeper& sleeper = systemSleeper());
    ~FirstGenerationSearch();
    FirstGenerationSearch(const FirstGenerationSearch&) = delete;
    FirstGenerationSearch& operator=(const FirstGenerationSearch&) = delete;

    // Returns at once; onComplete runs from the timer once the worker has ended.
    void startSearch(std::function<void(DeviceSearchOutcome)> onComplete);

    // The timer runs while a search does.
    bool searching() const;
    // From the recorder's settings, read by the last search.
    const QString& serial() const { return serial_; }
    int logCount() const { return logCount_; }
    const QString& timeZone() const { return timeZone_; }
    // The driver object of the recorder found last, or null.
    THartwatchReader* reader() const { return reader_.get(); }

private:
    void clearState();
    void onSettingsRead(const HartwatchSettings& settings, bool* writeBack);
    void onTimer();

    HmoorApi& api_;
    Sleeper& sleeper_;
    std::unique_ptr<vcl::Timer> timer_;
    vcl::ThreadPtr<THartwatchReader> reader_;
    vcl::ThreadPtr<THartwatchHelper> searchThread_;
    std::function<void(DeviceSearchOutcome)> onSearchComplete_;
    QString serial_;
    int logCount_ = 0;
    QString timeZone_;
};

} // namespace reading
