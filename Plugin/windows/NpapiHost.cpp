#include "Plugin/windows/NpapiHost.h"

#include "Plugin/windows/NpapiBrowser.h"

#include <memory>

namespace plugin::npapi_side {
namespace {

void runQueued(void* data) {
    // The host may be gone by now; the call holds it only weakly.
    std::unique_ptr<std::weak_ptr<pluginkit::BrowserHost>> weak(static_cast<std::weak_ptr<pluginkit::BrowserHost>*>(data));
    if (const auto host = weak->lock())
        host->runPendingCalls();
}

} // namespace

NpapiHost::NpapiHost(npapi::NPP instance, std::string origin)
    : BrowserHost(std::move(origin)), instance_(instance) {}

void NpapiHost::shutdown() {
    BrowserHost::shutdown();
}

void NpapiHost::onCallQueued() {
    if (isShutDown())
        return;
    browser().pluginthreadasynccall(instance_, &runQueued,
                                    new std::weak_ptr<pluginkit::BrowserHost>(weak_from_this()));
}

} // namespace plugin::npapi_side
