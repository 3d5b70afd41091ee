#pragma once

#include "Plugin/DeviceMaps.h"
#include "platform/pluginkit/Variant.h"

#include <string>

// The device operations behind the script methods, over the driver. Every `driverId` is a page
// identifier already normalised for the driver.
namespace plugin {

// The connected recorders' serials in the page's form, in the driver's order. Always true.
bool getSerialNumbers(pluginkit::VariantList& serials);

// The recorder's status; false without touching `map` when it cannot be read or its serial
// lacks "HW", false with the keys put so far when a firmware byte is not decimal.
bool getStatusMap(const std::string& driverId, pluginkit::VariantMap& map);
// The recorder's fifteen settings; false without touching `map` when they cannot be read.
bool getSettingsMap(const std::string& driverId, pluginkit::VariantMap& map);
// Reads the settings, applies the page's map and writes them back; true when both succeed.
bool setSettings(const std::string& driverId, const SettingsMap& settings);
// One header map per listed measurement; true when the list was read and released.
bool getMeasurementHeaders(const std::string& driverId, pluginkit::VariantList& headers);

// readingSuccess, deviceStatus, deviceSettings, logHeaders (each read only after the one before
// succeeded) and readTime (now, UTC milliseconds since 1970 as text).
void getDeviceInformationMap(const std::string& driverId, pluginkit::VariantMap& info);

// Sets every connected recorder's clock and then erases it; succeedDevices and failedDevices
// list the serials. False, with `result` untouched, when the time map does not convert.
bool syncAndClearAll(const TimeMap& time, pluginkit::VariantMap& result);

} // namespace plugin
