#pragma once

#include "recorders/Hw2Api.h"
#include "recorders/reading/Hw2Detection.h"
#include "recorders/reading/ReaderWindows.h"

// Reading recorders: the HW2 side of the reading facade while the HW2 reader window is not in
// the program: it detects through the driver; reading and erasing report that nothing was done.
namespace reading {

class Hw2DetectionReader : public SecondGenerationReader {
public:
    explicit Hw2DetectionReader(Hw2Api& api = hw2Driver()) : api_(api) {}

    DeviceSearchOutcome detectDevice() override;
    RecorderFacts facts() const override { return facts_; }
    // Fails: there is no window to read with.
    ReadOutcome read(const ReadRequest& request) override;
    bool deleteLogs() override { return false; }

private:
    Hw2Api& api_;
    RecorderFacts facts_;
};

} // namespace reading
