/*
 * Builds byte streams of recorder records together with the values a decoder should get from them.
 * Each append method writes one record and, where it carries a result, notes the expected value,
 * so the two stay in step. For whole recordings, a body class supplies beat intervals and
 * accelerometer samples, and record() merges both in time order through those same append methods.
 * The bodies keep their state between calls, so the order of the calls shapes the result.
 */
#include "StreamBuilder.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace hw2sim {

StreamBuilder& StreamBuilder::rr(uint16_t value) {
    bytes_.insert(bytes_.end(), {1, 0});
    put16(value);
    expected_.rrValues.push_back(value);
    return *this;
}

// A 12-byte record: two bytes of type, the interval, four zero bytes and the mark. An interval of
// 800 is written as 0x20 0x03.
StreamBuilder& StreamBuilder::beat(uint16_t intervalMs, uint32_t markMs) {
    bytes_.insert(bytes_.end(), {5, 0});
    put16(intervalMs);
    bytes_.insert(bytes_.end(), {0, 0, 0, 0});
    put32(markMs);
    expected_.beats.push_back(intervalMs);
    return *this;
}

// The stream holds the raw values but the expected ones are a quarter of them, rounded towards
// zero: -4000 gives -1000, and -7 gives -1.
StreamBuilder& StreamBuilder::acc16(int16_t x, int16_t y, int16_t z) {
    bytes_.insert(bytes_.end(), {10, 0});
    put16(static_cast<uint16_t>(x));
    put16(static_cast<uint16_t>(y));
    put16(static_cast<uint16_t>(z));
    expected_.axes.push_back(
        {static_cast<int16_t>(x / 4), static_cast<int16_t>(y / 4), static_cast<int16_t>(z / 4)});
    return *this;
}

StreamBuilder& StreamBuilder::acc8(int8_t x, int8_t y, int8_t z) {
    bytes_.insert(bytes_.end(),
                  {11, static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(z)});
    expected_.axes.push_back({x, y, z});
    return *this;
}

// Ten bytes with no expected value: a decoder has to step over the whole record to find the next
// one.
StreamBuilder& StreamBuilder::skipped() {
    bytes_.insert(bytes_.end(), {16, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    return *this;
}

// Writes outside any record format and expects nothing, so the caller answers for what the bytes
// decode to.
StreamBuilder& StreamBuilder::rawByte(uint8_t value) {
    bytes_.push_back(value);
    return *this;
}

// Low byte first; put32() keeps that order by writing its low half first.
void StreamBuilder::put16(uint16_t value) {
    bytes_.push_back(static_cast<uint8_t>(value));
    bytes_.push_back(static_cast<uint8_t>(value >> 8));
}

void StreamBuilder::put32(uint32_t value) {
    put16(static_cast<uint16_t>(value));
    put16(static_cast<uint16_t>(value >> 16));
}

namespace {

constexpr double kPi = 3.14159265358979323846;

// One accelerometer sample in g.
struct Acceleration {
    double x, y, z;
};

// The regular shape: a rhythm of 61 steps around the mean and saw-tooth samples.
class RegularBody {
public:
    explicit RegularBody(const RecordingPlan& plan) : meanRrMs_(plan.meanRrMs) {}

    int nextRrMs() {
        // 37 and 61 share no factor, so 61 beats in a row hit each offset from -30 to 30 once and
        // average exactly the mean. A mean of 800 starts with 770, 807, 783.
        const int rr = meanRrMs_ + static_cast<int>((beat_ * 37) % 61) - 30;
        ++beat_;
        return rr;
    }

    void addSample(StreamBuilder& stream, uint64_t sample, bool fourteenBit) const {
        // The phase runs from 0 to 199, which keeps each axis within its type: x spans -4000 to
        // 3960 in 14-bit mode and -100 to 99 in 8-bit mode.
        const auto phase = static_cast<int>(sample % 200);
        if (fourteenBit) {
            stream.acc16(static_cast<int16_t>(phase * 40 - 4000), static_cast<int16_t>(-phase * 20),
                         static_cast<int16_t>(4096 - phase));
        } else {
            stream.acc8(static_cast<int8_t>(phase - 100), static_cast<int8_t>(phase / 2),
                        static_cast<int8_t>(-phase / 3));
        }
    }

private:
    int meanRrMs_;
    uint64_t beat_ = 0;
};

// The irregular shape: activity wanders between rest and brisk movement; the heart follows it,
// with breathing, beat-to-beat noise and now and then an early beat and its pause; the body's
// tilt drifts, and movement shakes the samples.
class IrregularBody {
public:
    // The floor of 300 ms keeps the division away from zero and caps the resting rate at 200 beats
    // a minute; a mean of 800 ms gives 75.
    explicit IrregularBody(const RecordingPlan& plan)
        : random_(plan.seed), sampleSeconds_(plan.sampleIntervalUs * 1e-6),
          restingRateBpm_(60000.0 / std::max(plan.meanRrMs, 300)) {}

    int nextRrMs() {
        if (pauseMs_ > 0) {
            const int pause = pauseMs_;
            pauseMs_ = 0;
            return pause;
        }
        // Activity 0.25 lifts a resting rate of 75 to 90, about 667 ms a beat. Activity moves only
        // when samples are drawn, so a plan without samples stays at that level.
        const double rateBpm = restingRateBpm_ * (1.0 + 0.8 * activity_) + 3.0 * wander_;
        wander_ = std::clamp(wander_ + 0.05 * normal_(random_), -3.0, 3.0);
        const double breathing = 1.0 + 0.05 * std::sin(2 * kPi * clockSeconds_ / 4.5);
        double rr = 60000.0 / rateBpm * breathing + 15.0 * normal_(random_);
        if (uniform_(random_) < 0.002) { // an early beat, made up by a longer one after it
            // The pair keeps the time of two normal beats: 1000 ms becomes 600 now and 1400 on the
            // next call, unless a limit cuts in.
            pauseMs_ = static_cast<int>(std::clamp(rr * 1.4, 300.0, 2500.0));
            rr *= 0.6;
        }
        const int value = static_cast<int>(std::clamp(rr, 300.0, 2500.0));
        clockSeconds_ += value / 1000.0;
        return value;
    }

    void addSample(StreamBuilder& stream, uint64_t, bool fourteenBit) {
        const Acceleration a = nextAcceleration();
        if (fourteenBit) {
            // 1 g = 1024 after the driver's division by 4.
            const auto raw = [](double g) {
                // Clamped before the cast, because converting a double that does not fit the
                // integer type is undefined.
                return static_cast<int16_t>(std::clamp(g * 4096.0, -32768.0, 32767.0));
            };
            stream.acc16(raw(a.x), raw(a.y), raw(a.z));
        } else {
            const auto raw = [](double g) {
                // 1 g is 32 here, so the 8-bit range ends near 4 g either way.
                return static_cast<int8_t>(std::clamp(g * 32.0, -128.0, 127.0));
            };
            stream.acc8(raw(a.x), raw(a.y), raw(a.z));
        }
    }

private:
    Acceleration nextAcceleration() {
        // Drawn back towards moderate activity over a few minutes.
        activity_ = std::clamp(activity_ + 0.0001 * (0.25 - activity_) + 0.002 * normal_(random_), 0.0, 1.0);
        tilt_ = std::clamp(tilt_ + 0.001 * normal_(random_), -1.2, 1.2);
        turn_ += 0.001 * normal_(random_);
        // Adding up the phase, instead of computing it from the time, keeps the step wave free of
        // jumps when its rate shifts between 1.6 and 2.2 Hz.
        stepPhase_ += 2 * kPi * (1.6 + 0.6 * activity_) * sampleSeconds_;
        const double step = 0.6 * activity_ * std::sin(stepPhase_);
        const double shake = 0.01 + 0.15 * activity_;
        // Without step and shake the three parts form a vector of exactly 1 g, gravity seen from a
        // tilted body. Braces fix the order of the random draws from left to right.
        return {std::sin(tilt_) * std::cos(turn_) + shake * normal_(random_),
                std::sin(tilt_) * std::sin(turn_) + shake * normal_(random_),
                std::cos(tilt_) + step + shake * normal_(random_)};
    }

    std::mt19937 random_;
    std::normal_distribution<double> normal_{0.0, 1.0};
    std::uniform_real_distribution<double> uniform_{0.0, 1.0};
    double sampleSeconds_;
    double restingRateBpm_;
    double activity_ = 0.25;
    double wander_ = 0.0;
    double clockSeconds_ = 0.0;
    double tilt_ = 0.3;
    double turn_ = 0.0;
    double stepPhase_ = 0.0;
    int pauseMs_ = 0;
};

// The noisy shape: every interval and every sample drawn at random, independently.
class NoisyBody {
public:
    explicit NoisyBody(const RecordingPlan& plan) : random_(plan.seed) {}

    int nextRrMs() { return std::uniform_int_distribution<int>(300, 2500)(random_); }

    void addSample(StreamBuilder& stream, uint64_t, bool fourteenBit) {
        if (fourteenBit) {
            std::uniform_int_distribution<int> raw(-32768, 32767);
            stream.acc16(static_cast<int16_t>(raw(random_)), static_cast<int16_t>(raw(random_)),
                         static_cast<int16_t>(raw(random_)));
        } else {
            // Drawn as int because the standard does not allow this distribution over 8-bit types.
            std::uniform_int_distribution<int> raw(-128, 127);
            stream.acc8(static_cast<int8_t>(raw(random_)), static_cast<int8_t>(raw(random_)),
                        static_cast<int8_t>(raw(random_)));
        }
    }

private:
    std::mt19937 random_;
};

// Writes each beat after the samples due by its end. With samples every 20 ms, a first beat of 770
// ms follows 38 samples; a second of 807 ms ends at 1577 ms and follows 40 more.
template <class Body> StreamBuilder record(const RecordingPlan& plan, Body body) {
    StreamBuilder stream;
    // Positive drift shortens the spacing: 100 ppm turns 20000 microseconds into 19998. The
    // spacing must stay above zero for the sample loop to end.
    const double sampleUs = plan.sampleIntervalUs * (1.0 - plan.driftPpm * 1e-6);
    uint64_t beatEndUs = 0;
    uint64_t samples = 0;
    for (int i = 0; i < plan.beats; ++i) {
        const int rr = body.nextRrMs();
        beatEndUs += static_cast<uint64_t>(rr) * 1000;
        while (plan.withSamples &&
               std::llround((samples + 1) * sampleUs) <= static_cast<long long>(beatEndUs)) {
            ++samples;
            body.addSample(stream, samples, plan.fourteenBit);
        }
        stream.beat(static_cast<uint16_t>(rr), static_cast<uint32_t>(beatEndUs / 1000));
    }
    return stream;
}

} // namespace

// Any shape other than the two tested here gets the regular body, which ignores the seed.
StreamBuilder buildRecording(const RecordingPlan& plan) {
    if (plan.shape == RecordingShape::Irregular) {
        return record(plan, IrregularBody(plan));
    }
    if (plan.shape == RecordingShape::Noisy) {
        return record(plan, NoisyBody(plan));
    }
    return record(plan, RegularBody(plan));
}

} // namespace hw2sim
