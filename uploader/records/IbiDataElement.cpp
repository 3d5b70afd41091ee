/*
 * Gives each new measurement log six separately allocated empty series, so none of its pointers
 * starts out null, and converts sample periods and RR series to seconds and milliseconds.
 */
#include "records/IbiDataElement.h"

#include <numeric>

IbiDataElement::IbiDataElement()
    : rr(std::make_shared<std::vector<std::uint16_t>>()), speed(std::make_shared<std::vector<double>>()),
      altitude(std::make_shared<std::vector<double>>()), cadence(std::make_shared<std::vector<double>>()),
      acc8Samples(std::make_shared<std::vector<AccData8bit>>()),
      acc16Samples(std::make_shared<std::vector<AccData16bit>>()) {}

double accIntervalSeconds(std::uint32_t microseconds) {
    return double(microseconds) / 1e6;
}

// The 64-bit start value sets the type of the running sum; an int one would overflow after 32,769
// gap fillers.
std::int64_t rrSum(const std::vector<std::uint16_t>& rr) {
    return std::accumulate(rr.begin(), rr.end(), std::int64_t(0));
}
