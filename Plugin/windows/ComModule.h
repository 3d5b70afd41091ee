#pragma once

#include <windows.h>

#include <string>

// The library's COM bookkeeping: its module handle, the objects and server locks alive, and the
// kit's global initialisation that the first class object starts and an idle unload check ends.
namespace plugin::com {

void setModuleHandle(HMODULE module);
HMODULE moduleHandle();

// The full path of this library; false when it does not fit the system's path limit.
bool libraryPath(std::wstring& path);

void objectCreated();
void objectDestroyed();
void lockServer(bool lock);

// Starts the kit's global initialisation unless it runs already.
void initializeLibrary();
// With no object alive and no lock: ends the global initialisation (waiting for running
// workers) and answers true, the library may be unloaded.
bool deinitializeWhenIdle();

} // namespace plugin::com
