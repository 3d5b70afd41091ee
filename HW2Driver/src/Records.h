#pragma once

#include "HW2Driver/HW2Driver.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace hw2 {

inline constexpr size_t kStatusBlockSize = 68;
inline constexpr size_t kSettingsBlockSize = 66;
inline constexpr size_t kListEntrySize = 30;
inline constexpr size_t kWireClockSize = 8;

using StatusBlock = std::array<uint8_t, kStatusBlockSize>;
using SettingsBlock = std::array<uint8_t, kSettingsBlockSize>;

// The recorder keeps its clock as 8 bytes: the year, one further byte, then the other six.
HW2_DeviceTime fromWireClock(const uint8_t* wire);
void toWireClock(const HW2_DeviceTime& time, uint8_t* wire);

// Fills the fields of `status` that the status block carries; the others keep their bytes.
void readDeviceStatus(const StatusBlock& raw, HW2_DeviceStatus& status);

HW2_MeasurementInfo toMeasurementInfo(std::span<const uint8_t, kListEntrySize> entry);
uint32_t sampleIntervalUs(unsigned code);

// Fills the fields of `settings` that the settings block carries; the others keep their bytes.
void readDeviceSettings(const SettingsBlock& raw, HW2_DeviceSettings& settings);
// Overwrites every byte of `raw` that has a field in `settings`; the others stay as read.
void overlayDeviceSettings(const HW2_DeviceSettings& settings, SettingsBlock& raw);

} // namespace hw2
