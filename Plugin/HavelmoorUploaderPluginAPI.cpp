/*
 * Exposes the plug-in to page scripts under registered names and moves each device request onto a
 * worker. A script call enters through Invoke, which checks the page's origin and lets JSAPIAuto
 * find the method; that method copies its arguments into a lambda and gives it to startWorker. The
 * matching Worker method then does the work and answers through one of the two callbacks. The
 * origin is judged once, in the constructor, and the stored result gates every later call and
 * property access.
 */
#include "Plugin/HavelmoorUploaderPluginAPI.h"

#include "Plugin/OriginAllowList.h"
#include "Plugin/PluginIdentity.h"
#include "platform/pluginkit/WorkerTracker.h"

using pluginkit::make_method;
using pluginkit::ScriptResult;

namespace plugin {

// Members are initialised in the order of their declaration, so host_ must be declared before
// originAllowed_. The check reads the member because the parameter `host` has been moved from by
// then. Without a host the origin counts as not allowed.
HavelmoorUploaderPluginAPI::HavelmoorUploaderPluginAPI(std::weak_ptr<HavelmoorUploaderPlugin> plugin,
                                                       std::shared_ptr<pluginkit::BrowserHost> host)
    : JSAPIAuto(identity::kScriptObjectDescription), plugin_(std::move(plugin)), host_(std::move(host)),
      originAllowed_(host_ && isAllowedOrigin(host_->getPageOrigin())) {
    using API = HavelmoorUploaderPluginAPI;
    // The strings are the names that page scripts use, so changing one breaks the pages that call
    // it, while the C++ method behind it can be renamed freely.
    registerProperty("version", pluginkit::make_property(this, &API::get_version));
    registerMethod("getDeviceCount", make_method(this, &API::getDeviceCount));
    registerMethod("getDeviceSerialNumbers", make_method(this, &API::getDeviceSerialNumbers));
    registerMethod("getDeviceList", make_method(this, &API::getDeviceList));
    registerMethod("clearDevice", make_method(this, &API::clearDevice));
    registerMethod("setDeviceTime", make_method(this, &API::setDeviceTime));
    registerMethod("setDeviceSettings", make_method(this, &API::setDeviceSettings));
    registerMethod("getRrData", make_method(this, &API::getRrData));
    registerMethod("getDeviceInformation", make_method(this, &API::getDeviceInformation));
    registerMethod("syncAndClearAllDevices", make_method(this, &API::syncAndClearAllDevices));
    registerMethod("restoreDefaultSettings", make_method(this, &API::restoreDefaultSettings));
    registerMethod("writeLog", make_method(this, &API::writeLog));
}

// The single answer for a page whose origin is not allowed, shared by the three overrides below so
// that calls, reads and writes are refused alike.
ScriptResult HavelmoorUploaderPluginAPI::refusal() const {
    return ScriptResult::failure("This page may not use the plug-in");
}

// The origin is checked before the name is looked up, so a refused page gets the same answer for
// known and unknown methods.
ScriptResult HavelmoorUploaderPluginAPI::Invoke(const std::string& name, const pluginkit::VariantList& args) {
    return originAllowed_ ? JSAPIAuto::Invoke(name, args) : refusal();
}

// Covers "version" too: a page that is not allowed cannot read even that.
ScriptResult HavelmoorUploaderPluginAPI::GetProperty(const std::string& name) {
    return originAllowed_ ? JSAPIAuto::GetProperty(name) : refusal();
}

ScriptResult HavelmoorUploaderPluginAPI::SetProperty(const std::string& name,
                                                     const pluginkit::variant& value) {
    return originAllowed_ ? JSAPIAuto::SetProperty(name, value) : refusal();
}

std::string HavelmoorUploaderPluginAPI::get_version() {
    return identity::kVersion;
}

// Uses the tracker shared by the whole library rather than one per object, so workers from several
// plug-in objects are started in the same place.
void HavelmoorUploaderPluginAPI::startWorker(std::function<void()> work) {
    pluginkit::libraryWorkers().start(std::move(work));
}

void HavelmoorUploaderPluginAPI::getDeviceCount(const JSObjectPtr& onSuccess, const JSObjectPtr& onError) {
    // The capture by value copies the callback pointers. The parameters are references that may
    // end with this call, so a capture by reference could leave the worker with dangling ones.
    startWorker([=] { getDeviceCountWorker(onSuccess, onError); });
}

void HavelmoorUploaderPluginAPI::getDeviceSerialNumbers(const JSObjectPtr& onSuccess,
                                                        const JSObjectPtr& onError) {
    startWorker([=] { getDeviceSerialNumbersWorker(onSuccess, onError); });
}

void HavelmoorUploaderPluginAPI::getDeviceList(const JSObjectPtr& onSuccess, const JSObjectPtr& onError) {
    startWorker([=] { getDeviceListWorker(onSuccess, onError); });
}

void HavelmoorUploaderPluginAPI::clearDevice(const std::string& deviceId, const JSObjectPtr& onSuccess,
                                             const JSObjectPtr& onError) {
    startWorker([=] { clearDeviceWorker(deviceId, onSuccess, onError); });
}

void HavelmoorUploaderPluginAPI::setDeviceTime(const std::string& deviceId, const TimeMap& time,
                                               const JSObjectPtr& onSuccess, const JSObjectPtr& onError) {
    // The time map is copied as the page sent it and is checked only in the worker, so a bad value
    // is reported through onError and not as the result of this call.
    startWorker([=] { setDeviceTimeWorker(deviceId, time, onSuccess, onError); });
}

void HavelmoorUploaderPluginAPI::setDeviceSettings(const std::string& deviceId, const SettingsMap& settings,
                                                   const JSObjectPtr& onSuccess, const JSObjectPtr& onError) {
    startWorker([=] { setDeviceSettingsWorker(deviceId, settings, onSuccess, onError); });
}

// Copies the whole list of measurement objects along with the texts. mergeGap travels as text, so
// nothing here rejects a malformed gap; that is left to getRrDataWorker.
void HavelmoorUploaderPluginAPI::getRrData(const std::string& deviceId, const std::string& exportSubfolder,
                                           const std::vector<JSObjectPtr>& measurements,
                                           const std::string& mergeGap, const JSObjectPtr& onSuccess,
                                           const JSObjectPtr& onError) {
    startWorker(
        [=] { getRrDataWorker(deviceId, exportSubfolder, measurements, mergeGap, onSuccess, onError); });
}

void HavelmoorUploaderPluginAPI::getDeviceInformation(const std::string& deviceId,
                                                      const JSObjectPtr& onSuccess,
                                                      const JSObjectPtr& onError) {
    startWorker([=] { getDeviceInformationWorker(deviceId, onSuccess, onError); });
}

// Takes no device id because the worker asks the driver for the connected recorders itself, at the
// time it runs and not at the time of this call.
void HavelmoorUploaderPluginAPI::syncAndClearAllDevices(const TimeMap& time, const JSObjectPtr& onSuccess,
                                                        const JSObjectPtr& onError) {
    startWorker([=] { syncAndClearAllDevicesWorker(time, onSuccess, onError); });
}

void HavelmoorUploaderPluginAPI::restoreDefaultSettings(const std::string& deviceId,
                                                        const JSObjectPtr& onSuccess,
                                                        const JSObjectPtr& onError) {
    startWorker([=] { restoreDefaultSettingsWorker(deviceId, onSuccess, onError); });
}

void HavelmoorUploaderPluginAPI::writeLog(const JSObjectPtr& onSuccess, const JSObjectPtr& onError) {
    // Goes through a worker like the device calls, so the page gets its answer through the same
    // pair of callbacks.
    startWorker([=] { writeLogWorker(onSuccess, onError); });
}

} // namespace plugin
