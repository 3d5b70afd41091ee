#pragma once

#include "platform/pluginkit/BrowserHost.h"
#include "platform/pluginkit/Variant.h"

#include <oaidl.h>

#include <memory>

// Values between the page's script engine (VARIANTs, IDispatch objects) and the kit.
namespace plugin::com {

// A page value as the kit's value: page objects become references to them (their properties
// read at once, so workers can read them from any thread), arrays become lists.
pluginkit::variant fromVariant(const VARIANT& value, const std::shared_ptr<pluginkit::BrowserHost>& host);
// The kit's value for the page; the caller clears the VARIANT.
void toVariant(const pluginkit::variant& value, VARIANT& out);

} // namespace plugin::com
