#pragma once

#include <cstdint>
#include <cstdlib>

namespace hw2 {

// The accelerometer samples' clock: whole sample intervals, steered towards the recorder's time
// marks by at most `maxFix` ms a sample; two far marks in a row make it jump to the mark.
class SampleClock {
public:
    explicit SampleClock(uint32_t sampleIntervalUs)
        : step_(sampleIntervalUs / 1000), maxFix_(step_ / 20 > 0 ? step_ / 20 : 1) {}

    void mark(int64_t markMs) {
        const int64_t diff = t_ - markMs;
        const int64_t avg = (diff + lastDiff_) / 2;
        if (avg > step_) {
            if (diff > 2 * step_ && std::llabs(lastDiff_) > 2 * step_) {
                jumpTo(markMs);
            } else {
                pending_ = -step_;
            }
        } else if (avg < -step_) {
            if (diff < -2 * step_ && std::llabs(lastDiff_) > 2 * step_) {
                jumpTo(markMs);
            } else {
                pending_ = step_;
            }
        }
        lastDiff_ = diff;
    }

    // The next sample's time in ms; kept as the record's 32-bit field.
    int32_t nextSample() {
        t_ += step_;
        if (pending_ > 0) {
            const int64_t fix = pending_ < maxFix_ ? pending_ : maxFix_;
            t_ += fix;
            pending_ -= fix;
        } else if (pending_ < 0) {
            const int64_t fix = pending_ > -maxFix_ ? pending_ : -maxFix_;
            t_ += fix;
            pending_ -= fix;
        }
        return static_cast<int32_t>(t_);
    }

private:
    void jumpTo(int64_t markMs) {
        t_ = markMs;
        pending_ = 0;
    }

    // Wider than the recorder's 32-bit values, so no mark can overflow the arithmetic.
    const int64_t step_;
    const int64_t maxFix_;
    int64_t t_ = 0;
    int64_t pending_ = 0;
    int64_t lastDiff_ = 0;
};

} // namespace hw2
