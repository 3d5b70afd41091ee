#pragma once

#include "records/IbiDataElement.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Joins measurement logs that follow each other with a short pause into one log: the pause goes
// into the RR series as gap fillers, and the channels and accelerometer samples are joined on a
// common time base. One merger serves one batch: set the limit, fill input, ask hasMergeable(),
// merge() at most once, copy output.
//
// Times are compared in whole milliseconds (start rounded to the millisecond, plus the duration),
// so a pause that equals the limit, or logs that touch, decide the same way on every machine.
// A run owns new series; a log that belongs to no run goes to the output as it is and keeps
// sharing its series with the input.
class DataMerger {
public:
    std::vector<IbiDataElement> input;
    std::vector<IbiDataElement> output;
    // The largest pause between the end of one log and the start of the next that is still merged.
    TDateTime limit;

    static bool hasAccData(const IbiDataElement& e);
    static bool haveSameAccSettings(const IbiDataElement& a, const IbiDataElement& b);
    // a before b: a ends strictly before b starts, the pause is at most the limit, and neither has
    // accelerometer data or both have it with the same settings.
    bool canMerge(const IbiDataElement& a, const IbiDataElement& b) const;
    bool hasMergeable() const;
    void merge();

    // The steps of merge(), for the callers' and the tests' use.
    // Room for accCapacity samples lets the accelerometer series grow that far without moving.
    static void startMergedElement(IbiDataElement& run, const IbiDataElement& first,
                                   std::size_t accCapacity = 0);
    // Appends next after the pause since the run's end; returns the run's new duration.
    static std::int64_t appendElement(IbiDataElement& run, const IbiDataElement& next);
    // How appendElement joins next to the run: the pause, the whole seconds the joined series
    // cover, and the run's duration after.
    struct Join {
        std::int64_t gapMs = 0;
        std::int64_t totalSeconds = 0;
        std::int64_t duration = 0;
    };
    static Join joinOf(const IbiDataElement& run, const IbiDataElement& next);
    // The zero samples put between a run's accelerometer samples and the next log's.
    static std::size_t samplePadding(std::size_t runSamples, std::size_t nextSamples, double interval,
                                     std::int64_t totalSeconds);
    static void appendAcc16(std::vector<AccData16bit>& run, const std::vector<AccData16bit>& next,
                            double interval, std::int64_t totalSeconds);
    static void appendAcc8(std::vector<AccData8bit>& run, const std::vector<AccData8bit>& next,
                           double interval, std::int64_t totalSeconds);
    // Brings both series to the smaller interval and joins them; returns that interval.
    static double mergeChannel(MISC_VECTOR& run, const std::vector<double>& next, double runInterval,
                               double nextInterval, std::int64_t totalSeconds);
    static void appendChannel(MISC_VECTOR& run, const std::vector<double>& next, double interval,
                              std::int64_t totalSeconds);
    static void resampleChannel(std::vector<double>& series, double oldInterval, double newInterval);
    static void interpolateChannel(const std::vector<double>& source, std::vector<double>& destination,
                                   std::size_t count);

    // Zero samples that fill gapSeconds at interval: floor(gapSeconds / interval) when that is at
    // least 1. An interval that is not positive, or a count above maxPadding, gives none.
    static std::size_t paddingCount(double gapSeconds, double interval);
    static constexpr std::size_t maxPadding = std::size_t(1) << 27;

private:
    static std::int64_t endMs(const IbiDataElement& e);
    void startRunOf(IbiDataElement& run, std::size_t first, std::size_t last) const;
    static void startRun(IbiDataElement& run, const IbiDataElement& first, std::size_t rrCapacity,
                         std::size_t accCapacity);
};
