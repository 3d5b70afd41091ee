#pragma once

#include "platform/pluginkit/Variant.h"
#include "simulators/hw2/Recorder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pluginharness {

// A time map as a page writes it.
pluginkit::VariantMap pageTime(int year, int mon, int mday, int hour, int min, int sec, int wday);
// The recorder clock that time map stands for.
HW2_DeviceTime recorderTime(const pluginkit::VariantMap& pageTime);
bool sameClock(const HW2_DeviceTime& a, const HW2_DeviceTime& b);

// One element of getRrData's measurement list.
pluginkit::VariantMap measurementRequest(std::uint32_t guid, std::int64_t startTime);

// The series texts of an answer, decoded (base64, zlib, byte layout); the test fails on a text
// that does not decode.
std::vector<std::uint16_t> decodeRr(const pluginkit::variant& text);
std::vector<int> decodeAxis16(const pluginkit::variant& text);
std::vector<int> decodeAxis8(const pluginkit::variant& text);

// The simulator's beat intervals without the zeros the plug-in skips, and their sum.
std::vector<std::uint16_t> nonZeroBeats(const hw2sim::Measurement& m);
std::int64_t sum(const std::vector<std::uint16_t>& values);
// One axis (0 x, 1 y, 2 z) of the simulator's samples.
std::vector<int> axis(const hw2sim::Measurement& m, int which);

} // namespace pluginharness
