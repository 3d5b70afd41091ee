#pragma once

#include "recorders/Hw2Api.h"
#include "recorders/reading/FirstGenerationSearch.h"
#include "recorders/reading/ReaderWindows.h"

// Readers of both generations that search through the real drivers but have no window to read
// with: reading and erasing report that nothing was done. For tests of the searches without a
// display.
namespace testsupport {

class Hw2DetectionReader : public reading::SecondGenerationReader {
public:
    explicit Hw2DetectionReader(Hw2Api& api = hw2Driver()) : api_(api) {}

    DeviceSearchOutcome detectDevice() override;
    reading::RecorderFacts facts() const override { return facts_; }
    reading::ReadOutcome read(const reading::ReadRequest& request) override;
    bool deleteLogs() override { return false; }

private:
    Hw2Api& api_;
    reading::RecorderFacts facts_;
};

class FirstGenerationSearchReader : public reading::FirstGenerationReader {
public:
    explicit FirstGenerationSearchReader(HmoorApi& api = hmoorDriver(), Sleeper& sleeper = systemSleeper())
        : search(api, sleeper) {}

    void startSearch(std::function<void(DeviceSearchOutcome)> onComplete) override {
        search.startSearch(std::move(onComplete));
    }
    reading::RecorderFacts facts() const override;
    reading::ReadOutcome read(const reading::ReadRequest& request) override;
    bool deleteLogs() override { return false; }

    reading::FirstGenerationSearch search;
};

} // namespace testsupport
