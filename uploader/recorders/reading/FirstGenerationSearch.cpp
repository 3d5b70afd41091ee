/*
 * Runs one search at a time on a worker and hands its outcome back by polling. startSearch drops
 * the previous worker and reader, then starts a new pair and the timer. The worker's settings
 * callback fills the serial, log count and time zone, and onTimer delivers the outcome once the
 * worker has finished. The reader stays until the next search or destruction.
 */
#include "recorders/reading/FirstGenerationSearch.h"

#include "platform/vcl/Timer.h"

namespace reading {

FirstGenerationSearch::FirstGenerationSearch(HmoorApi& api, Sleeper& sleeper)
    : api_(api), sleeper_(sleeper), timer_(std::make_unique<vcl::Timer>(nullptr, pollIntervalMs)) {
    timer_->OnTimer = [this](QObject*) { onTimer(); };
}

FirstGenerationSearch::~FirstGenerationSearch() {
    timer_->setEnabled(false);
    clearState();
}

bool FirstGenerationSearch::searching() const {
    return timer_->enabled();
}

void FirstGenerationSearch::clearState() {
    // The worker goes first because it holds a bare pointer to the reader.
    searchThread_.reset();
    reader_.reset();
    logCount_ = 0;
    timeZone_.clear();
    serial_.clear();
}

void FirstGenerationSearch::startSearch(std::function<void(DeviceSearchOutcome)> onComplete) {
    timer_->setEnabled(false);
    clearState();
    onSearchComplete_ = std::move(onComplete);
    reader_.reset(new THartwatchReader(api_, sleeper_));
    searchThread_.reset(new THartwatchHelper);
    searchThread_->reader = reader_.get();
    searchThread_->OnSettingsRead = [this](HartwatchSettings& settings, bool* writeBack) {
        onSettingsRead(settings, writeBack);
    };
    searchThread_->start();
    timer_->setEnabled(true);
}

void FirstGenerationSearch::onSettingsRead(const HartwatchSettings& settings, bool* writeBack) {
    logCount_ = settings.logCount;
    timeZone_ = settings.timeZoneText;
    serial_ = settings.serial;
    *writeBack = false;
}

void FirstGenerationSearch::onTimer() {
    if (!searchThread_ || !searchThread_->finished())
        return;
    timer_->setEnabled(false);
    // A worker that failed on an exception has no outcome of its own.
    const DeviceSearchOutcome outcome =
        searchThread_->state() == vcl::Thread::Done ? searchThread_->outcome : SearchFailed;
    // The worker is released and the callback copied before the call, so that onComplete may
    // itself start a new search, which overwrites searchThread_ and onSearchComplete_.
    searchThread_.reset();
    if (const auto onComplete = onSearchComplete_)
        onComplete(outcome);
}

} // namespace reading
