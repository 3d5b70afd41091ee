// The NPAPI entry points: the browser module's start and end bracket the kit's global
// initialisation; each instance of the MIME type gets a plug-in object, whose scriptable object
// the browser receives as an NPObject.
#include "Plugin/PluginIdentity.h"
#include "Plugin/windows/NpapiBrowser.h"
#include "Plugin/windows/NpapiHost.h"
#include "Plugin/windows/NpapiScriptObject.h"
#include "Plugin/windows/NpapiTypes.h"
#include "Plugin/windows/PageOrigin.h"
#include "platform/pluginkit/EntryPoints.h"

#include <windows.h>

#include <cstddef>
#include <new>

namespace {

using namespace npapi;
using plugin::npapi_side::browser;

// One per plug-in instance, owned through npp->pdata from newInstance until destroyInstance.
// scriptObject stays null until the browser first asks for it, and then holds one reference.
struct Instance {
    std::shared_ptr<plugin::npapi_side::NpapiHost> host;
    std::shared_ptr<pluginkit::PluginCore> plugin;
    NPObject* scriptObject = nullptr;
};

// A text property of a page object, or empty.
std::string textProperty(NPP npp, NPObject* object, const char* name) {
    NPVariant value{};
    std::string text;
    if (object && browser().getproperty(npp, object, browser().getstringidentifier(name), &value)) {
        // NPAPI strings carry a length and need no terminator. The text is copied before
        // releasevariantvalue frees the browser's buffer.
        if (value.type == NPVariantType_String)
            text.assign(value.value.stringValue.UTF8Characters, value.value.stringValue.UTF8Length);
        browser().releasevariantvalue(&value);
    }
    return text;
}

// The page's address: window.location.href.
std::string pageAddress(NPP npp) {
    NPObject* window = nullptr;
    // The browser returns the window with a reference added for the caller, which the
    // releaseobject below gives back.
    if (browser().getvalue(npp, NPNVWindowNPObject, &window) != NPERR_NO_ERROR || !window)
        return {};
    std::string address;
    NPVariant location{};
    if (browser().getproperty(npp, window, browser().getstringidentifier("location"), &location)) {
        if (location.type == NPVariantType_Object)
            address = textProperty(npp, location.value.objectValue, "href");
        browser().releasevariantvalue(&location);
    }
    browser().releaseobject(window);
    return address;
}

NPError newInstance(NPMIMEType mimeType, NPP npp, std::uint16_t, std::int16_t, char**, char**, NPSavedData*) {
    if (!npp)
        return NPERR_INVALID_INSTANCE_ERROR;
    // Exceptions must not cross into the browser's C interface, so they become error codes here.
    // The unique_ptr frees the instance on every early exit; pdata takes ownership only once the
    // plug-in object exists.
    try {
        auto instance = std::make_unique<Instance>();
        instance->host = std::make_shared<plugin::npapi_side::NpapiHost>(
            npp, plugin::com::originOfAddress(pageAddress(npp)));
        instance->plugin = PluginKit_GetEntryPoints()->createPlugin(mimeType ? mimeType : "", instance->host);
        if (!instance->plugin)
            return NPERR_GENERIC_ERROR;
        npp->pdata = instance.release();
        return NPERR_NO_ERROR;
    } catch (const std::bad_alloc&) {
        return NPERR_OUT_OF_MEMORY_ERROR;
    } catch (...) {
        return NPERR_GENERIC_ERROR;
    }
}

NPError destroyInstance(NPP npp, NPSavedData**) {
    if (!npp || !npp->pdata)
        return NPERR_INVALID_INSTANCE_ERROR;
    auto* instance = static_cast<Instance*>(npp->pdata);
    // Cleared first, so that a getValue arriving during the teardown finds no instance and answers
    // with an error.
    npp->pdata = nullptr;
    // This drops only the instance's own reference; the script object lives on while the page
    // holds others.
    if (instance->scriptObject)
        browser().releaseobject(instance->scriptObject);
    // The plug-in object's reference goes before the host shuts down, so a destructor that runs
    // here still finds a working host. The shutdown cannot be left to the delete, because others
    // may share the host and keep it alive.
    instance->plugin.reset();
    instance->host->shutdown();
    delete instance;
    return NPERR_NO_ERROR;
}

NPError setWindow(NPP, NPWindow*) {
    return NPERR_NO_ERROR;
}

// Streams are refused here; writeReady and write accept no data either.
NPError newStream(NPP, NPMIMEType, NPStream*, NPBool, std::uint16_t*) {
    return NPERR_GENERIC_ERROR;
}

NPError destroyStream(NPP, NPStream*, NPReason) {
    return NPERR_NO_ERROR;
}

std::int32_t writeReady(NPP, NPStream*) {
    return 0;
}

std::int32_t write(NPP, NPStream*, std::int32_t, std::int32_t, void*) {
    return -1;
}

// Zero tells the browser that the event was not handled.
std::int16_t handleEvent(NPP, void*) {
    return 0;
}

// The name, the description and the window flag need no instance and are answered even for a null
// npp; only the scriptable object depends on pdata.
NPError getValue(NPP npp, NPPVariable variable, void* value) {
    if (!value)
        return NPERR_INVALID_PARAM;
    switch (variable) {
    case NPPVpluginNameString:
        *static_cast<const char**>(value) = plugin::identity::kPluginName;
        return NPERR_NO_ERROR;
    case NPPVpluginDescriptionString:
        *static_cast<const char**>(value) = plugin::identity::kPluginDescription;
        return NPERR_NO_ERROR;
    case NPPVpluginWindowBool:
        *static_cast<NPBool*>(value) = 1;
        return NPERR_NO_ERROR;
    case NPPVpluginScriptableNPObject: {
        auto* instance = npp ? static_cast<Instance*>(npp->pdata) : nullptr;
        if (!instance)
            return NPERR_INVALID_INSTANCE_ERROR;
        // Created once and reused, so every request yields the same object. After the first
        // request its count is 2, one reference for the instance and one for the browser; each
        // further request adds one.
        if (!instance->scriptObject) {
            auto script = instance->plugin->getRootJSAPI();
            if (!script)
                return NPERR_GENERIC_ERROR;
            instance->scriptObject = plugin::npapi_side::newScriptObject(npp, std::move(script), instance->host);
        }
        // The browser owns the reference it is given.
        *static_cast<NPObject**>(value) = browser().retainobject(instance->scriptObject);
        return NPERR_NO_ERROR;
    }
    }
    return NPERR_GENERIC_ERROR;
}

NPError setValue(NPP, NPNVariable, void*) {
    return NPERR_GENERIC_ERROR;
}

} // namespace

extern "C" {

NPError WINAPI NP_Initialize(NPNetscapeFuncs* browserFunctions) {
    if (!browserFunctions)
        return NPERR_INVALID_FUNCTABLE_ERROR;
    // The high byte of the version is the major number and the low byte the minor: 0x001B is 0 and
    // 27. The size must reach past pluginthreadasynccall, because NpapiHost calls that entry to
    // get onto the page's thread, and a shorter table would be read beyond its end.
    if ((browserFunctions->version >> 8) > NP_VERSION_MAJOR ||
        (browserFunctions->version & 0xff) < kRequiredBrowserVersion ||
        browserFunctions->size < offsetof(NPNetscapeFuncs, pluginthreadasynccall) + sizeof(void*))
        return NPERR_INCOMPATIBLE_VERSION_ERROR;
    // Stored only after the checks, and before the kit starts, so that browser() already works
    // during the initialisation.
    plugin::npapi_side::setBrowser(browserFunctions);
    PluginKit_Initialize();
    return NPERR_NO_ERROR;
}

NPError WINAPI NP_GetEntryPoints(NPPluginFuncs* pluginFunctions) {
    // The browser states the size of its table; without this check the assignments below could
    // write past the end of a shorter one.
    if (!pluginFunctions || pluginFunctions->size < offsetof(NPPluginFuncs, setvalue) + sizeof(void*))
        return NPERR_INVALID_FUNCTABLE_ERROR;
    // Packed as the browser's version is read in NP_Initialize, major number in the high byte. No
    // browser function is called here, so this works before NP_Initialize as well.
    pluginFunctions->version = (NP_VERSION_MAJOR << 8) | kRequiredBrowserVersion;
    pluginFunctions->newp = &newInstance;
    pluginFunctions->destroy = &destroyInstance;
    pluginFunctions->setwindow = &setWindow;
    pluginFunctions->newstream = &newStream;
    pluginFunctions->destroystream = &destroyStream;
    pluginFunctions->asfile = nullptr;
    pluginFunctions->writeready = &writeReady;
    pluginFunctions->write = &write;
    pluginFunctions->print = nullptr;
    pluginFunctions->event = &handleEvent;
    pluginFunctions->urlnotify = nullptr;
    pluginFunctions->javaClass = nullptr;
    pluginFunctions->getvalue = &getValue;
    pluginFunctions->setvalue = &setValue;
    return NPERR_NO_ERROR;
}

NPError WINAPI NP_Shutdown() {
    PluginKit_Shutdown();
    return NPERR_NO_ERROR;
}

} // extern "C"
