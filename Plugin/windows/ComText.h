#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

// Texts between the kit (UTF-8) and COM (UTF-16 BSTR).
namespace plugin::com {

std::string utf8FromBstr(BSTR text);
// A new BSTR the caller owns.
BSTR bstrFromUtf8(const std::string& text);

} // namespace plugin::com
