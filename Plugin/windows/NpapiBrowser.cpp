/*
 * Keeps the browser's function table for the other NPAPI code and turns identifiers into texts and
 * back. Only the pointer is stored, so the table must stay valid, and setBrowser must run before
 * anything calls browser().
 */
#include "Plugin/windows/NpapiBrowser.h"

namespace plugin::npapi_side {
namespace {

const npapi::NPNetscapeFuncs* browserFunctions = nullptr;

} // namespace

void setBrowser(const npapi::NPNetscapeFuncs* functions) {
    browserFunctions = functions;
}

const npapi::NPNetscapeFuncs& browser() {
    return *browserFunctions;
}

std::string identifierName(npapi::NPIdentifier id) {
    // Identifiers may be integers, as with array indexes: 3 becomes the text "3".
    if (!browser().identifierisstring(id))
        return std::to_string(browser().intfromidentifier(id));
    npapi::NPUTF8* name = browser().utf8fromidentifier(id);
    std::string text = name ? name : "";
    // The browser allocated the name, so its own memfree must release it, after the copy is made.
    browser().memfree(name);
    return text;
}

npapi::NPIdentifier identifier(const std::string& name) {
    return browser().getstringidentifier(name.c_str());
}

} // namespace plugin::npapi_side
