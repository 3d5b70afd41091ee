#pragma once

#include "Plugin/windows/NpapiTypes.h"
#include "platform/pluginkit/BrowserHost.h"
#include "platform/pluginkit/JSAPI.h"

#include <memory>

namespace plugin::npapi_side {

// The element's script object for an NPAPI browser: a new NPObject (reference count 1) over the
// plug-in's scriptable object; a member that fails raises a script exception in the page.
npapi::NPObject* newScriptObject(npapi::NPP instance, std::shared_ptr<pluginkit::JSAPI> script,
                                 std::shared_ptr<pluginkit::BrowserHost> host);

} // namespace plugin::npapi_side
