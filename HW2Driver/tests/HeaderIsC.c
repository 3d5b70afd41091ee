/* The public header compiles as C, as C callers include it. */
#include "HW2Driver/HW2Driver.h"

int hw2HeaderBeatCount(const HW2_MeasurementData* data) {
    int count = 0;
    hw2BeatIntervals(data, &count);
    return count;
}
