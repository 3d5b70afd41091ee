/*
 * Converts by counted length, not up to a terminator; a null BSTR becomes an empty text, as COM
 * treats the two alike.
 */
#include "Plugin/windows/ComText.h"

#include "Plugin/windows/Registrar.h"

namespace plugin::com {

std::string utf8FromBstr(BSTR text) {
    return text ? registration::utf8FromWide(std::wstring(text, SysStringLen(text))) : std::string();
}

BSTR bstrFromUtf8(const std::string& text) {
    const std::wstring wide = registration::wideFromUtf8(text);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

} // namespace plugin::com
