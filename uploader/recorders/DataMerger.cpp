/*
 * Joins recordings that follow each other closely into one while keeping their series aligned in
 * time. merge walks the input in order, gathers each run of neighbours that canMerge accepts,
 * starts a new element from the first and appends the rest. The pause becomes extra RR entries,
 * and zeros in the speed, altitude, cadence and acceleration samples, their number worked out from
 * whole seconds. Channels with different intervals are first brought to the finer one. The input
 * must be in time order, since only adjacent elements are compared.
 */
#include "recorders/DataMerger.h"

#include "platform/os/MemoryAdvice.h"
#include "shell/common/TCommon.h"

#include <cmath>
#include <cstdint>

namespace {

// Large series are filled through huge pages where the system offers them on request: first
// touching a day of samples a page at a time costs more than copying them.
void adviseHugePages(const void* data, std::size_t bytes) {
    constexpr std::uintptr_t hugePage = std::uintptr_t(2) << 20;
    if (bytes < 2 * hugePage)
        return;
    memoryadvice::advise(const_cast<void*>(data), bytes, memoryadvice::Use::LargePages);
}

// Copies the source into a vector of its own, never null, with room for at least capacity values.
// The advice must come between reserve and assign: the memory exists by then but the samples have
// not touched it.
template <class T>
std::shared_ptr<std::vector<T>> copyOrEmpty(const std::vector<T>& source, std::size_t capacity) {
    auto series = std::make_shared<std::vector<T>>();
    series->reserve(std::max(capacity, source.size()));
    adviseHugePages(series->data(), series->capacity() * sizeof(T));
    series->assign(source.begin(), source.end());
    return series;
}

// Pads the run's samples with zeros up to where the next series begins, then appends it.
template <class Sample>
void joinSamples(std::vector<Sample>& run, const std::vector<Sample>& next, double interval,
                 std::int64_t totalSeconds) {
    if (run.empty() || next.empty())
        return;
    run.resize(run.size() + DataMerger::samplePadding(run.size(), next.size(), interval, totalSeconds));
    run.insert(run.end(), next.begin(), next.end());
}

void joinChannel(MISC_VECTOR& run, double& runInterval, const MISC_VECTOR& next, double nextInterval,
                 std::int64_t totalSeconds) {
    if (!run->empty() || !next->empty())
        runInterval = DataMerger::mergeChannel(run, *next, runInterval, nextInterval, totalSeconds);
}

// RR entries a pause of gapMs adds: at most one per 65535 ms and one for the remainder.
std::size_t gapEntries(std::int64_t gapMs) {
    return gapMs > 0 ? std::size_t(gapMs / IbiDataElement::gapFiller) + 1 : 0;
}

} // namespace

std::int64_t DataMerger::endMs(const IbiDataElement& e) {
    return e.start.toMilliseconds() + e.duration;
}

bool DataMerger::hasAccData(const IbiDataElement& e) {
    return !e.acc8Samples->empty() || !e.acc16Samples->empty();
}

// Acceleration samples are joined as they are, never rescaled or resampled, so width, interval and
// scale must be equal.
bool DataMerger::haveSameAccSettings(const IbiDataElement& a, const IbiDataElement& b) {
    return a.acc16bit == b.acc16bit && a.accInterval == b.accInterval && a.gScale == b.gScale;
}

// The pause must be above zero and at most the limit, so touching or overlapping recordings stay
// apart. With a limit of five minutes, 300000 ms still merges and 300001 ms does not. Acceleration
// must be in both with equal settings, or in neither.
bool DataMerger::canMerge(const IbiDataElement& a, const IbiDataElement& b) const {
    const std::int64_t pauseMs = b.start.toMilliseconds() - endMs(a);
    if (pauseMs <= 0 || pauseMs > limit.toMilliseconds())
        return false;
    const bool accA = hasAccData(a);
    const bool accB = hasAccData(b);
    return (!accA && !accB) || (accA && accB && haveSameAccSettings(a, b));
}

bool DataMerger::hasMergeable() const {
    for (std::size_t i = 1; i < input.size(); ++i) {
        if (canMerge(input[i - 1], input[i]))
            return true;
    }
    return false;
}

void DataMerger::merge() {
    output.clear();
    std::size_t first = 0;
    while (first < input.size()) {
        std::size_t last = first;
        // Each element is compared with the one just before it, not with the run's start, so a run
        // can be far longer than the limit. If A-B and B-C pass but C-D fails, the output is ABC
        // and D.
        while (last + 1 < input.size() && canMerge(input[last], input[last + 1]))
            ++last;
        if (last == first) {
            output.push_back(input[first]);
        } else {
            IbiDataElement run;
            startRunOf(run, first, last);
            // The new duration must be stored before the next call, which measures its pause from
            // the run's end.
            for (std::size_t k = first + 1; k <= last; ++k)
                run.duration = appendElement(run, input[k]);
            output.push_back(run);
        }
        first = last + 1;
    }
}

// Starts the run with room for all of it, so that its series grow without moving.
void DataMerger::startRunOf(IbiDataElement& run, std::size_t first, std::size_t last) const {
    const IbiDataElement& head = input[first];
    std::size_t rrCount = 0;
    std::size_t accCount = 0;
    for (std::size_t k = first; k <= last; ++k) {
        const IbiDataElement& e = input[k];
        rrCount += e.rr->size();
        accCount += head.acc16bit ? e.acc16Samples->size() : e.acc8Samples->size();
        if (k > first) {
            const std::int64_t gapMs = e.start.toMilliseconds() - endMs(input[k - 1]);
            rrCount += gapEntries(gapMs);
            // Only an estimate of capacity: the gap in whole seconds plus two spare, so 2500 ms
            // reserves for 4 s. Too low a figure would cost a reallocation, not wrong data.
            accCount += paddingCount(double(gapMs / 1000 + 2), head.accInterval);
        }
    }
    startRun(run, head, rrCount, accCount);
}

void DataMerger::startMergedElement(IbiDataElement& run, const IbiDataElement& first,
                                    std::size_t accCapacity) {
    startRun(run, first, 0, accCapacity);
}

// The series are fresh copies, so appending to the run leaves the input's samples alone. An empty
// channel gets interval 0, and only the acceleration vector of the width in use gets the extra
// room.
void DataMerger::startRun(IbiDataElement& run, const IbiDataElement& first, std::size_t rrCapacity,
                          std::size_t accCapacity) {
    run.start = first.start;
    run.duration = first.duration;
    run.acc16bit = first.acc16bit;
    run.gScale = first.gScale;
    run.accInterval = first.accInterval;
    run.rr = copyOrEmpty(*first.rr, rrCapacity);
    run.speed = copyOrEmpty(*first.speed, 0);
    run.altitude = copyOrEmpty(*first.altitude, 0);
    run.cadence = copyOrEmpty(*first.cadence, 0);
    run.speedInterval = first.speed->empty() ? 0 : first.speedInterval;
    run.altitudeInterval = first.altitude->empty() ? 0 : first.altitudeInterval;
    run.cadenceInterval = first.cadence->empty() ? 0 : first.cadenceInterval;
    run.acc8Samples = copyOrEmpty(*first.acc8Samples, first.acc16bit ? 0 : accCapacity);
    run.acc16Samples = copyOrEmpty(*first.acc16Samples, first.acc16bit ? accCapacity : 0);
}

DataMerger::Join DataMerger::joinOf(const IbiDataElement& run, const IbiDataElement& next) {
    Join join;
    join.gapMs = next.start.toMilliseconds() - endMs(run);
    // Each part is cut to whole seconds on its own: 60900, 1900 and 10900 ms give 60 + 1 + 10 =
    // 71, not 73.
    join.totalSeconds = run.duration / 1000 + join.gapMs / 1000 + next.duration / 1000;
    // The RR sum of next is added rather than its recorded duration; a negative gap adds nothing.
    join.duration = run.duration + std::max<std::int64_t>(join.gapMs, 0) + rrSum(*next.rr);
    return join;
}

// At 0.5 s, 80 and 100 samples cover 40 + 50 s; in a total of 100 s that leaves 10 s, thus 20
// zeros.
std::size_t DataMerger::samplePadding(std::size_t runSamples, std::size_t nextSamples, double interval,
                                      std::int64_t totalSeconds) {
    const double gapSeconds =
        double(totalSeconds) - double(runSamples) * interval - double(nextSamples) * interval;
    return paddingCount(gapSeconds, interval);
}

std::int64_t DataMerger::appendElement(IbiDataElement& run, const IbiDataElement& next) {
    const Join join = joinOf(run, next);
    const std::int64_t gapMs = join.gapMs;
    const std::int64_t totalSeconds = join.totalSeconds;
    TCommon::appendRrGap(gapMs, *run.rr);
    run.rr->insert(run.rr->end(), next.rr->begin(), next.rr->end());

    joinChannel(run.speed, run.speedInterval, next.speed, next.speedInterval, totalSeconds);
    joinChannel(run.altitude, run.altitudeInterval, next.altitude, next.altitudeInterval, totalSeconds);
    joinChannel(run.cadence, run.cadenceInterval, next.cadence, next.cadenceInterval, totalSeconds);

    if (hasAccData(run) && hasAccData(next) && haveSameAccSettings(run, next)) {
        if (run.acc16bit)
            appendAcc16(*run.acc16Samples, *next.acc16Samples, run.accInterval, totalSeconds);
        else
            appendAcc8(*run.acc8Samples, *next.acc8Samples, run.accInterval, totalSeconds);
    }
    return join.duration;
}

void DataMerger::appendAcc16(std::vector<AccData16bit>& run, const std::vector<AccData16bit>& next,
                             double interval, std::int64_t totalSeconds) {
    joinSamples(run, next, interval, totalSeconds);
}

void DataMerger::appendAcc8(std::vector<AccData8bit>& run, const std::vector<AccData8bit>& next,
                            double interval, std::int64_t totalSeconds) {
    joinSamples(run, next, interval, totalSeconds);
}

double DataMerger::mergeChannel(MISC_VECTOR& run, const std::vector<double>& next, double runInterval,
                                double nextInterval, std::int64_t totalSeconds) {
    if (run->empty() || next.empty()) {
        const double interval = run->empty() ? nextInterval : runInterval;
        appendChannel(run, next, interval, totalSeconds);
        return interval;
    }
    // The smaller interval wins, so no detail is averaged away: 12 values at 5 s become 60 when
    // joined to a channel at 1 s.
    const double common = nextInterval >= runInterval ? runInterval : nextInterval;
    if (runInterval != common)
        resampleChannel(*run, runInterval, common);
    if (nextInterval != common) {
        std::vector<double> resampled = next;
        resampleChannel(resampled, nextInterval, common);
        appendChannel(run, resampled, common, totalSeconds);
    } else {
        appendChannel(run, next, common, totalSeconds);
    }
    return common;
}

void DataMerger::appendChannel(MISC_VECTOR& run, const std::vector<double>& next, double interval,
                               std::int64_t totalSeconds) {
    if (next.empty()) {
        // The run is filled with zeros to the end of next, so a later element still lands at its
        // proper time.
        if (!run->empty()) {
            const double gapSeconds = double(totalSeconds) - interval * double(run->size());
            run->resize(run->size() + paddingCount(gapSeconds, interval));
        }
        return;
    }
    if (run->empty()) {
        // A new vector, so any other holder of the old pointer sees no change. Zeros stand for the
        // time before the channel began: a total of 100 s with 60 values at 1 s gives 40.
        run = std::make_shared<std::vector<double>>();
        const double gapSeconds = double(totalSeconds) - interval * double(next.size());
        run->resize(paddingCount(gapSeconds, interval));
        run->insert(run->end(), next.begin(), next.end());
        return;
    }
    const double gapSeconds =
        double(totalSeconds) - interval * double(run->size()) - interval * double(next.size());
    run->resize(run->size() + paddingCount(gapSeconds, interval));
    run->insert(run->end(), next.begin(), next.end());
}

void DataMerger::resampleChannel(std::vector<double>& series, double oldInterval, double newInterval) {
    if (!(oldInterval > 0) || !(newInterval > 0))
        return;
    const double exactCount = std::trunc(double(series.size()) * oldInterval / newInterval);
    // Checked before the cast, as a double too large for size_t has no defined conversion; the
    // negated form also stops NaN.
    if (!(exactCount <= double(maxPadding)))
        return;
    const auto newCount = std::size_t(exactCount);
    if (newCount == series.size())
        return;
    std::vector<double> resampled;
    interpolateChannel(series, resampled, newCount);
    series = std::move(resampled);
}

void DataMerger::interpolateChannel(const std::vector<double>& source, std::vector<double>& destination,
                                    std::size_t count) {
    destination.clear();
    const std::size_t n = source.size();
    if (n == 0)
        return;
    // One value has no segment to interpolate over, and the step below would divide by zero.
    if (n == 1) {
        destination.assign(count, source.front());
        return;
    }
    if (count == n) {
        destination = source;
        return;
    }
    destination.reserve(count);
    const double ratio = double(count) / double(n);
    // {10, 20} stretched to 4 values has a step of 4 and gives 10, 12.5, 15, 17.5: the weight of
    // the left value falls from 1, and the last source value is approached but not reached.
    if (ratio > 1) {
        // Linear interpolation; the tiny term keeps rounding from adding a value at a segment's end.
        const double step = double(count) / double(n - 1);
        double position = 0;
        std::size_t i = 0;
        for (std::size_t l = 1; l < n; ++l) {
            position += step;
            while (double(i) < position - double(l) * 0.00000001) {
                const double weight = (position - double(i)) / step;
                destination.push_back(source[l - 1] * weight + source[l] * (1 - weight));
                ++i;
            }
        }
        return;
    }
    // Averaging; when rounding leaves an output without source values it repeats the previous one.
    double position = 0;
    std::size_t k = 0;
    // position counts in outputs and each source value advances it by ratio: {1, 2, 3, 4} reduced
    // to 2 values has ratio 0.5 and gives 1.5 and 3.5.
    for (std::size_t j = 1; j <= count; ++j) {
        double sum = 0;
        std::size_t taken = 0;
        while (double(j) > position && k < n) {
            sum += source[k];
            ++taken;
            position += ratio;
            ++k;
        }
        // back() has a value to repeat, since the first output always takes at least one source
        // value.
        destination.push_back(taken > 0 ? sum / double(taken) : destination.back());
    }
}

std::size_t DataMerger::paddingCount(double gapSeconds, double interval) {
    if (!(interval > 0))
        return 0;
    // Rounded down, so 7.5 s at 2 s gives 3. A negative, NaN or excessive count gives 0, not a
    // capped figure.
    const double count = std::floor(gapSeconds / interval);
    if (!(count >= 1) || count > double(maxPadding))
        return 0;
    return std::size_t(count);
}
