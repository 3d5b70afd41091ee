/*
 * Keeps the state shared by the whole library: its module handle, the counts of live objects and
 * server locks, and whether the plug-in kit is running. One mutex guards the counts and the flag.
 * The module handle has no lock, so it must be set before other threads read it.
 */
#include "Plugin/windows/ComModule.h"

#include "platform/pluginkit/EntryPoints.h"

#include <mutex>

namespace plugin::com {
namespace {

HMODULE libraryModule = nullptr;
std::mutex stateMutex;
long liveObjects = 0;
long serverLocks = 0;
bool initialized = false;

} // namespace

void setModuleHandle(HMODULE module) {
    libraryModule = module;
}

HMODULE moduleHandle() {
    return libraryModule;
}

bool libraryPath(std::wstring& path) {
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameW(libraryModule, buffer, MAX_PATH);
    // A length equal to the buffer size means the path was cut off, so it is refused like a
    // failure.
    if (length == 0 || length >= MAX_PATH)
        return false;
    path.assign(buffer, length);
    return true;
}

void objectCreated() {
    const std::lock_guard lock(stateMutex);
    ++liveObjects;
}

void objectDestroyed() {
    const std::lock_guard lock(stateMutex);
    --liveObjects;
}

void lockServer(bool lock) {
    const std::lock_guard guard(stateMutex);
    serverLocks += lock ? 1 : -1;
}

void initializeLibrary() {
    const std::lock_guard lock(stateMutex);
    if (!initialized) {
        PluginKit_Initialize();
        initialized = true;
    }
}

bool deinitializeWhenIdle() {
    const std::lock_guard lock(stateMutex);
    // The check and the shutdown share one lock, so no object can be counted in between. The mutex
    // is not recursive, so the shutdown must not call back into these counters on this thread.
    if (liveObjects > 0 || serverLocks > 0)
        return false;
    if (initialized) {
        PluginKit_Shutdown();
        initialized = false;
    }
    return true;
}

} // namespace plugin::com
