#pragma once

#include "records/IbiDataElement.h"
#include "shell/common/TCommon.h"

#include <cstdint>
#include <type_traits>
#include <vector>

// Logs for the merge tests, placed by whole milliseconds after a fixed base time.
namespace merge_test {

inline TDateTime baseTime() {
    return TDateTime::encode(2014, 3, 5, 9, 0, 0);
}

inline TDateTime at(double ms) {
    return baseTime() + TDateTime(ms / double(TCommon::msPerDay));
}

// A log starting startMs after the base time, with beats of beatMs filling durationMs.
inline IbiDataElement log(double startMs, std::int64_t durationMs, std::uint16_t beatMs = 1000) {
    IbiDataElement e;
    e.start = at(startMs);
    for (std::int64_t left = durationMs; left > 0; left -= beatMs)
        e.rr->push_back(std::uint16_t(std::min<std::int64_t>(left, beatMs)));
    e.duration = rrSum(*e.rr);
    return e;
}

// The copy gets a series of its own: writing through the shared one would change e's source too.
template <class Sample>
IbiDataElement withAcc(IbiDataElement e, std::size_t samples, double interval, int gScale) {
    e.acc16bit = std::is_same_v<Sample, AccData16bit>;
    e.accInterval = interval;
    e.gScale = gScale;
    auto series = std::make_shared<std::vector<Sample>>(samples, Sample{1, 2, 3});
    if constexpr (std::is_same_v<Sample, AccData16bit>)
        e.acc16Samples = series;
    else
        e.acc8Samples = series;
    return e;
}

inline IbiDataElement withAcc16(IbiDataElement e, std::size_t samples, double interval, int gScale = 8) {
    return withAcc<AccData16bit>(std::move(e), samples, interval, gScale);
}

inline IbiDataElement withAcc8(IbiDataElement e, std::size_t samples, double interval, int gScale = 8) {
    return withAcc<AccData8bit>(std::move(e), samples, interval, gScale);
}

// Two one-minute logs 30 s apart: mergeable within the default five-minute limit.
inline std::vector<IbiDataElement> mergeableLogs() {
    return {log(0, 60000), log(90000, 60000)};
}

} // namespace merge_test
