#pragma once

#include "records/IbiDataElement.h"

#include <random>

// One 24-hour log: a beat a second and 50 Hz 16-bit accelerometer samples on three axes, made
// once per program.
inline constexpr int kDaySeconds = 24 * 3600;
inline constexpr int kAccHz = 50;

inline const IbiDataElement& dayLog() {
    static const IbiDataElement log = [] {
        IbiDataElement l;
        std::mt19937 random(1);
        l.start = TDateTime::encode(2024, 3, 1, 8);
        l.rr->resize(kDaySeconds);
        for (auto& rr : *l.rr)
            rr = static_cast<std::uint16_t>(800 + random() % 400);
        l.acc16bit = true;
        l.gScale = 8;
        l.accInterval = 1.0 / kAccHz;
        l.acc16Samples->resize(static_cast<std::size_t>(kDaySeconds) * kAccHz);
        int x = 0;
        for (auto& s : *l.acc16Samples) {
            x += static_cast<int>(random() % 7) - 3; // a slowly wandering signal, as worn recorders give
            s = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(1000 + random() % 50),
                 static_cast<std::int16_t>(random() % 200)};
        }
        return l;
    }();
    return log;
}
