#pragma once

#include "Plugin/windows/NpapiTypes.h"
#include "platform/pluginkit/BrowserHost.h"
#include "platform/pluginkit/Variant.h"

#include <memory>

// Values between the page (NPVariants, NPObjects) and the kit.
namespace plugin::npapi_side {

// A page value as the kit's value: page objects become references to them with their properties
// read at once (arrays become lists), so workers can read them from any thread. Main thread.
pluginkit::variant fromNPVariant(npapi::NPP instance, const npapi::NPVariant& value,
                                 const std::shared_ptr<pluginkit::BrowserHost>& host);
// The kit's value for the page; maps and lists become new script objects. The caller releases
// it with the browser's releasevariantvalue.
void toNPVariant(npapi::NPP instance, const pluginkit::variant& value, npapi::NPVariant& out);

} // namespace plugin::npapi_side
