// The workers of the device operations: each answers once through Answer.h.
#include "HW2Driver/HW2Driver.h"
#include "Plugin/Answer.h"
#include "Plugin/DeviceId.h"
#include "Plugin/DeviceOperations.h"
#include "Plugin/HavelmoorUploaderPluginAPI.h"
#include "Plugin/PluginLog.h"

using pluginkit::VariantList;
using pluginkit::VariantMap;

namespace plugin {

// Passes on the driver's own count, which can differ from the number of serials listed:
// getSerialNumbers caps its list at HW2_MAX_DEVICES and skips slots without a page serial.
void HavelmoorUploaderPluginAPI::getDeviceCountWorker(const JSObjectPtr& onSuccess,
                                                      const JSObjectPtr& onError) {
    answerOnce(onSuccess, onError, [] { return succeed(VariantMap{{"deviceCount", HW2_getDeviceCount()}}); });
}

void HavelmoorUploaderPluginAPI::getDeviceSerialNumbersWorker(const JSObjectPtr& onSuccess,
                                                              const JSObjectPtr& onError) {
    answerOnce(onSuccess, onError, [] {
        VariantList serials;
        getSerialNumbers(serials);
        return succeed(VariantMap{{"serialNumbers", std::move(serials)}});
    });
}

// Reads the recorders one after another, in the order of getSerialNumbers. One that cannot be read
// does not fail the list: its entry carries readingSuccess "false" and whatever was read before
// the failure.
void HavelmoorUploaderPluginAPI::getDeviceListWorker(const JSObjectPtr& onSuccess,
                                                     const JSObjectPtr& onError) {
    answerOnce(onSuccess, onError, [] {
        // Declared outside the try block so that the catch block can still reach the finished
        // entries.
        VariantList devices;
        try {
            VariantList serials;
            getSerialNumbers(serials);
            for (const auto& serial : serials) {
                VariantMap info;
                // The serials come in the page's form, so each is normalised before it goes to the
                // driver.
                getDeviceInformationMap(normalizeDeviceId(serial.asText()), info);
                devices.push_back(std::move(info));
            }
        } catch (...) {
            // An exception at the third recorder, for example, answers through fail with the two
            // entries already finished.
            return fail(std::move(devices));
        }
        return succeed(std::move(devices));
    });
}

void HavelmoorUploaderPluginAPI::clearDeviceWorker(const std::string& deviceId, const JSObjectPtr& onSuccess,
                                                   const JSObjectPtr& onError) {
    answerOnce(onSuccess, onError, [&] {
        // The temporary string from normalizeDeviceId lives until the whole expression ends, so
        // its c_str pointer stays valid during the driver call.
        return HW2_deleteAllMeasurementsEx(normalizeDeviceId(deviceId).c_str()) == 1 ? succeed(VariantMap{})
                                                                                     : fail();
    });
}

void HavelmoorUploaderPluginAPI::setDeviceTimeWorker(const std::string& deviceId, const TimeMap& time,
                                                     const JSObjectPtr& onSuccess,
                                                     const JSObjectPtr& onError) {
    answerOnce(onSuccess, onError, [&] {
        HW2_DeviceTime clock{};
        // An incomplete or out-of-range time map fails here, before the driver is called, so the
        // recorder's clock stays as it was.
        if (!timeMapToDeviceTime(time, clock))
            return fail();
        const PackedDeviceTime packed = packDeviceTime(clock);
        const bool set =
            HW2_setDeviceTimeEx(normalizeDeviceId(deviceId).c_str(), packed.low, packed.high) == 1;
        return set ? succeed(VariantMap{}) : fail();
    });
}

void HavelmoorUploaderPluginAPI::setDeviceSettingsWorker(const std::string& deviceId,
                                                         const SettingsMap& settings,
                                                         const JSObjectPtr& onSuccess,
                                                         const JSObjectPtr& onError) {
    answerOnce(onSuccess, onError, [&] {
        // A key that is absent or has a value outside the accepted set keeps the recorder's
        // setting and does not turn the answer into a failure; only a failed read or write does.
        return setSettings(normalizeDeviceId(deviceId), settings) ? succeed(VariantMap{}) : fail();
    });
}

void HavelmoorUploaderPluginAPI::getDeviceInformationWorker(const std::string& deviceId,
                                                            const JSObjectPtr& onSuccess,
                                                            const JSObjectPtr& onError) {
    answerOnce(onSuccess, onError, [&] {
        VariantMap info;
        getDeviceInformationMap(normalizeDeviceId(deviceId), info);
        // A recorder that cannot be read still answers through succeed, so the page has to look at
        // readingSuccess.
        return succeed(std::move(info));
    });
}

void HavelmoorUploaderPluginAPI::syncAndClearAllDevicesWorker(const TimeMap& time,
                                                              const JSObjectPtr& onSuccess,
                                                              const JSObjectPtr& onError) {
    answerOnce(onSuccess, onError, [&] {
        VariantMap result;
        // Fails for a time map that does not convert. Recorders that refused the clock or the
        // erase are listed under failedDevices in a successful answer, so success alone does not
        // mean that all were cleared.
        return syncAndClearAll(time, result) ? succeed(std::move(result)) : fail();
    });
}

void HavelmoorUploaderPluginAPI::restoreDefaultSettingsWorker(const std::string& deviceId,
                                                              const JSObjectPtr& onSuccess,
                                                              const JSObjectPtr& onError) {
    answerOnce(onSuccess, onError, [&] {
        return HW2_setDefaultSettingsEx(normalizeDeviceId(deviceId).c_str()) == 1 ? succeed(VariantMap{})
                                                                                  : fail();
    });
}

void HavelmoorUploaderPluginAPI::writeLogWorker(const JSObjectPtr& onSuccess, const JSObjectPtr& onError) {
    answerOnce(onSuccess, onError, [] {
        // Nothing from this call enters the answer, so success says only that it returned.
        appendDriverLog();
        return succeed(VariantMap{});
    });
}

} // namespace plugin
