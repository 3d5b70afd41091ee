/*
 * Decides which values read from an HVX file are good enough to keep. Person setters drop numbers
 * outside their range, and the acceptance checks tell whether a marker, note or period is complete
 * enough to use.
 */
#include "files/HvxModel.h"

namespace {

// A NaN fails both comparisons, so it too leaves the field as it was.
template <class T> void setInRange(T& field, T value, T low, T high) {
    if (value >= low && value <= high)
        field = value;
}

// Must equal the default of HvxNote::date, or notes without a date would pass.
const TDateTime unsetNoteDate = TDateTime::encode(1900, 1, 1);
constexpr std::int32_t shortestPeriodSeconds = 60;

} // namespace

QString HvxPerson::getFullName() const {
    return firstName_ + u' ' + lastName_;
}

void HvxPerson::setWeight(std::int32_t kg) {
    setInRange(weight_, kg, 35, 250);
}

void HvxPerson::setHeight(std::int32_t cm) {
    setInRange(height_, cm, 100, 250);
}

void HvxPerson::setMetMax(double value) {
    setInRange(metMax_, value, 1.0, 27.0);
}

void HvxPerson::setMinHr(std::int32_t bpm) {
    setInRange(minHr_, bpm, 30, 100);
}

void HvxPerson::setMaxHr(std::int32_t bpm) {
    setInRange(maxHr_, bpm, 100, 240);
}

void HvxPerson::setVitalCapacity(double litres) {
    setInRange(vitalCapacity_, litres, 1.0, 10.0);
}

bool HvxMarker::isAcceptable() const {
    return !name.isEmpty() && position != -1;
}

bool HvxNote::isAcceptable() const {
    return !sameMillisecond(date, unsetNoteDate) && (alcohol >= 0 || !text.isEmpty());
}

bool HvxPeriod::isAcceptable() const {
    // With start 100, an end of 160 passes and 159 does not; an end before the start gives a
    // negative length and fails.
    return start >= 0 && end >= 0 && periodType >= 0 && std::int64_t(end) - start >= shortestPeriodSeconds;
}
