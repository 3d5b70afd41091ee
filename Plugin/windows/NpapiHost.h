#pragma once

#include "Plugin/windows/NpapiTypes.h"
#include "platform/pluginkit/BrowserHost.h"

namespace plugin::npapi_side {

// The browser host of one NPAPI instance: calls for the main thread go through the browser's
// asynchronous call, which runs them on the thread the page lives on.
class NpapiHost final : public pluginkit::BrowserHost {
public:
    NpapiHost(npapi::NPP instance, std::string origin);

    // Also forgets the instance, which the browser is about to destroy.
    void shutdown() override;

protected:
    void onCallQueued() override;

private:
    npapi::NPP instance_;
};

} // namespace plugin::npapi_side
