#pragma once

#include "Plugin/windows/NpapiTypes.h"

#include <string>

// The browser's functions as NP_Initialize gave them.
namespace plugin::npapi_side {

void setBrowser(const npapi::NPNetscapeFuncs* functions);
const npapi::NPNetscapeFuncs& browser();

std::string identifierName(npapi::NPIdentifier identifier);
npapi::NPIdentifier identifier(const std::string& name);

} // namespace plugin::npapi_side
