#pragma once

#include "Plugin/DeviceMaps.h"
#include "platform/pluginkit/BrowserHost.h"
#include "platform/pluginkit/JSAPIAuto.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plugin {

class HavelmoorUploaderPlugin;

// The page's scriptable object: the read-only property `version` and eleven methods. Every
// method copies its arguments, starts a worker thread and returns at once; the worker answers
// through exactly one of the two callbacks passed last, once, with one value (a map, or for
// getDeviceList an array), on the page's main thread. Pages from origins outside the allow-list
// get a script error for every member.
class HavelmoorUploaderPluginAPI : public pluginkit::JSAPIAuto {
public:
    using JSObjectPtr = pluginkit::JSObjectPtr;

    HavelmoorUploaderPluginAPI(std::weak_ptr<HavelmoorUploaderPlugin> plugin,
                               std::shared_ptr<pluginkit::BrowserHost> host);

    pluginkit::ScriptResult Invoke(const std::string& name, const pluginkit::VariantList& args) override;
    pluginkit::ScriptResult GetProperty(const std::string& name) override;
    pluginkit::ScriptResult SetProperty(const std::string& name, const pluginkit::variant& value) override;

    std::string get_version();

    void getDeviceCount(const JSObjectPtr& onSuccess, const JSObjectPtr& onError);
    void getDeviceSerialNumbers(const JSObjectPtr& onSuccess, const JSObjectPtr& onError);
    void getDeviceList(const JSObjectPtr& onSuccess, const JSObjectPtr& onError);
    void clearDevice(const std::string& deviceId, const JSObjectPtr& onSuccess, const JSObjectPtr& onError);
    void setDeviceTime(const std::string& deviceId, const TimeMap& time, const JSObjectPtr& onSuccess,
                       const JSObjectPtr& onError);
    void setDeviceSettings(const std::string& deviceId, const SettingsMap& settings,
                           const JSObjectPtr& onSuccess, const JSObjectPtr& onError);
    void getRrData(const std::string& deviceId, const std::string& exportSubfolder,
                   const std::vector<JSObjectPtr>& measurements, const std::string& mergeGap,
                   const JSObjectPtr& onSuccess, const JSObjectPtr& onError);
    void getDeviceInformation(const std::string& deviceId, const JSObjectPtr& onSuccess,
                              const JSObjectPtr& onError);
    void syncAndClearAllDevices(const TimeMap& time, const JSObjectPtr& onSuccess,
                                const JSObjectPtr& onError);
    void restoreDefaultSettings(const std::string& deviceId, const JSObjectPtr& onSuccess,
                                const JSObjectPtr& onError);
    void writeLog(const JSObjectPtr& onSuccess, const JSObjectPtr& onError);

    // The workers, one per method, run on their own threads with the call's copies. They use no
    // field of the object, which may be gone before they end.
    static void getDeviceCountWorker(const JSObjectPtr& onSuccess, const JSObjectPtr& onError);
    static void getDeviceSerialNumbersWorker(const JSObjectPtr& onSuccess, const JSObjectPtr& onError);
    static void getDeviceListWorker(const JSObjectPtr& onSuccess, const JSObjectPtr& onError);
    static void clearDeviceWorker(const std::string& deviceId, const JSObjectPtr& onSuccess,
                                  const JSObjectPtr& onError);
    static void setDeviceTimeWorker(const std::string& deviceId, const TimeMap& time,
                                    const JSObjectPtr& onSuccess, const JSObjectPtr& onError);
    static void setDeviceSettingsWorker(const std::string& deviceId, const SettingsMap& settings,
                                        const JSObjectPtr& onSuccess, const JSObjectPtr& onError);
    static void getRrDataWorker(const std::string& deviceId, const std::string& exportSubfolder,
                                const std::vector<JSObjectPtr>& measurements, const std::string& mergeGap,
                                const JSObjectPtr& onSuccess, const JSObjectPtr& onError);
    static void getDeviceInformationWorker(const std::string& deviceId, const JSObjectPtr& onSuccess,
                                           const JSObjectPtr& onError);
    static void syncAndClearAllDevicesWorker(const TimeMap& time, const JSObjectPtr& onSuccess,
                                             const JSObjectPtr& onError);
    static void restoreDefaultSettingsWorker(const std::string& deviceId, const JSObjectPtr& onSuccess,
                                             const JSObjectPtr& onError);
    static void writeLogWorker(const JSObjectPtr& onSuccess, const JSObjectPtr& onError);

private:
    static void startWorker(std::function<void()> work);
    pluginkit::ScriptResult refusal() const;

    std::weak_ptr<HavelmoorUploaderPlugin> plugin_;
    std::shared_ptr<pluginkit::BrowserHost> host_;
    const bool originAllowed_;
};

} // namespace plugin
