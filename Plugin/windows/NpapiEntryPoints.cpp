// The NPAPI entry points: each browser module instance brackets the kit's global initialisation.
#include "platform/pluginkit/EntryPoints.h"

#include <windows.h>

extern "C" {

// Browser function and plug-in function tables are accepted as opaque here.
short WINAPI NP_Initialize(void* browserFunctions) {
    if (!browserFunctions)
        return 3; // invalid function table
    PluginKit_Initialize();
    return 0;
}

short WINAPI NP_GetEntryPoints(void* pluginFunctions) {
    return pluginFunctions ? 1 : 3; // generic error: scripting through NPAPI is not offered
}

short WINAPI NP_Shutdown() {
    PluginKit_Shutdown();
    return 0;
}

} // extern "C"
