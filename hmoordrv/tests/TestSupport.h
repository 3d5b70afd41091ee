#pragma once

#include "hmoordrv/Timing.h"
#include "hmoordrv/Transport.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <vector>

namespace hmoor::test {

// Real clock; every requested wait is recorded, and all but the waits for a reply return at once.
// The simulated recorder shares a busy machine's processors: a reply may take twenty times the
// protocol's window, as the other suites allow their simulated recorders.
class RecordingTiming final : public Timing {
public:
    static constexpr int kSimulatorPatience = 20;

    int replyWindowMs(int ms) override { return ms * kSimulatorPatience; }
    void awaitReplyMs(int ms) override {
        sleeps.push_back(ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(replyWindowMs(ms)));
    }
    std::int64_t nowMs() override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void sleepMs(int ms) override { sleeps.push_back(ms); }

    bool asked(int ms) const {
        for (const int sleep : sleeps) {
            if (sleep == ms)
                return true;
        }
        return false;
    }

    std::vector<int> sleeps;
};

// A transport that plays scripted reads and records writes; with its own clock that advances
// only when the driver sleeps, so every wait is visible in events.
class ScriptedLink final : public Transport, public Timing {
public:
    struct Read {
        long result; // byte count, 0 empty, -1 failed
        std::string bytes;
    };

    long read(std::uint8_t* data, std::size_t size) override {
        if (reads.empty())
            return whenExhausted;
        Read& next = reads.front();
        if (next.result <= 0) {
            const long result = next.result;
            reads.pop_front();
            return result;
        }
        const std::size_t count = std::min(size, next.bytes.size());
        std::copy(next.bytes.begin(), next.bytes.begin() + static_cast<long>(count), data);
        next.bytes.erase(0, count);
        if (next.bytes.empty())
            reads.pop_front();
        return static_cast<long>(count);
    }
    long write(const std::uint8_t* data, std::size_t size) override {
        events.push_back("write " + std::string(reinterpret_cast<const char*>(data), size));
        return writeResults.empty() ? static_cast<long>(size) : nextWriteResult();
    }
    std::int64_t nowMs() override { return clockMs; }
    void sleepMs(int ms) override {
        clockMs += ms;
        events.push_back("sleep " + std::to_string(ms));
    }

    std::deque<Read> reads;
    std::deque<long> writeResults;
    std::vector<std::string> events;
    std::int64_t clockMs = 0;
    long whenExhausted = 0; // what reads return once the script is played

private:
    long nextWriteResult() {
        const long result = writeResults.front();
        writeResults.pop_front();
        return result;
    }
};

// A port that receives `bytes` at the real link rate from time 0, on a clock that moves only with
// the driver's waits and with a read's own wait for its first byte.
class LinkRateLink final : public Transport, public Timing {
public:
    explicit LinkRateLink(std::string bytes) : bytes_(std::move(bytes)) {}

    long read(std::uint8_t* data, std::size_t size) override {
        ++reads;
        if (arrived() == taken_) {
            if (taken_ == bytes_.size()) {
                clockUs += 100'000; // the port's read time-out
                return 0;
            }
            clockUs = arrivalUs(taken_ + 1); // well within the time-out at this rate
        }
        const std::size_t count = std::min(size, arrived() - taken_);
        std::copy_n(bytes_.begin() + static_cast<long>(taken_), count, data);
        taken_ += count;
        return static_cast<long>(count);
    }
    long write(const std::uint8_t*, std::size_t size) override { return static_cast<long>(size); }
    std::int64_t nowMs() override { return clockUs / 1000; }
    void sleepMs(int ms) override { clockUs += std::int64_t{ms} * 1000; }

    // When the link has carried the last byte.
    std::int64_t linkEndUs() const { return arrivalUs(bytes_.size()); }

    int reads = 0;
    std::int64_t clockUs = 0;

private:
    static constexpr std::int64_t kBytesPerSecond = 46080;

    std::size_t arrived() const {
        return std::min<std::size_t>(bytes_.size(),
                                     static_cast<std::size_t>(clockUs * kBytesPerSecond / 1'000'000));
    }
    static std::int64_t arrivalUs(std::size_t count) {
        return (static_cast<std::int64_t>(count) * 1'000'000 + kBytesPerSecond - 1) / kBytesPerSecond;
    }

    std::string bytes_;
    std::size_t taken_ = 0;
};

} // namespace hmoor::test
