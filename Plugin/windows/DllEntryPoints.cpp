// The library's COM entry points: the class object of the control, the unload check and the
// registration for the current user.
#include "Plugin/PluginIdentity.h"
#include "Plugin/windows/ClassFactory.h"
#include "Plugin/windows/ComModule.h"
#include "Plugin/windows/Registrar.h"

#include <oleauto.h>
#include <windows.h>

#include <string>

// Per-user type library registration (oleaut32); mingw's headers do not declare it.
extern "C" {
HRESULT WINAPI RegisterTypeLibForUser(ITypeLib* library, OLECHAR* path, OLECHAR* helpFolder);
HRESULT WINAPI UnRegisterTypeLibForUser(REFGUID libraryId, WORD major, WORD minor, LCID locale, SYSKIND system);
}

namespace {

plugin::com::ClassFactory controlClass;

CLSID controlClassId() {
    CLSID id{};
    const std::wstring text = L"{" + plugin::registration::wideFromUtf8(plugin::identity::kControlClassId) + L"}";
    CLSIDFromString(text.c_str(), &id);
    return id;
}

GUID typeLibraryId() {
    GUID id{};
    const std::wstring text = L"{" + plugin::registration::wideFromUtf8(plugin::identity::kTypeLibraryId) + L"}";
    CLSIDFromString(text.c_str(), &id);
    return id;
}

// US English, the locale the type library declares.
constexpr LCID kTypeLibraryLocale =
    MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);

#ifdef _WIN64
constexpr SYSKIND kSystem = SYS_WIN64;
#else
constexpr SYSKIND kSystem = SYS_WIN32;
#endif

HRESULT registerTypeLibrary(const std::wstring& path) {
    ITypeLib* library = nullptr;
    HRESULT result = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
    if (FAILED(result))
        return result;
    std::wstring copy = path;
    result = RegisterTypeLibForUser(library, copy.data(), nullptr);
    library->Release();
    return result;
}

HRESULT unregisterTypeLibrary() {
    // A type library that is not registered is no failure.
    BSTR registered = nullptr;
    if (FAILED(QueryPathOfRegTypeLib(typeLibraryId(), 1, 0, kTypeLibraryLocale, &registered)))
        return S_OK;
    SysFreeString(registered);
    const HRESULT result = UnRegisterTypeLibForUser(typeLibraryId(), 1, 0, kTypeLibraryLocale, kSystem);
    // A type library that is not registered is no failure.
    const bool absent = result == TYPE_E_REGISTRYACCESS || result == TYPE_E_LIBNOTREGISTERED ||
                        result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    return absent ? S_OK : result;
}

HRESULT registerServer(bool install) {
    std::wstring path;
    if (!plugin::com::libraryPath(path))
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    const auto keys = plugin::registration::registrationKeys(plugin::registration::utf8FromWide(path));
    if (!install) {
        const HRESULT keysRemoved = plugin::registration::removeKeys(keys);
        const HRESULT libraryRemoved = unregisterTypeLibrary();
        return FAILED(keysRemoved) ? keysRemoved : libraryRemoved;
    }
    const HRESULT written = plugin::registration::writeKeys(keys);
    return FAILED(written) ? written : registerTypeLibrary(path);
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        plugin::com::setModuleHandle(instance);
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

HRESULT WINAPI DllGetClassObject(REFCLSID classId, REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!IsEqualCLSID(classId, controlClassId()))
        return CLASS_E_CLASSNOTAVAILABLE;
    const HRESULT result = controlClass.QueryInterface(iid, object);
    if (SUCCEEDED(result))
        plugin::com::initializeLibrary();
    return result;
}

HRESULT WINAPI DllCanUnloadNow() {
    return plugin::com::deinitializeWhenIdle() ? S_OK : S_FALSE;
}

HRESULT WINAPI DllRegisterServer() {
    return registerServer(true);
}

HRESULT WINAPI DllUnregisterServer() {
    return registerServer(false);
}

// regsvr32 /i: the same registration; "user" is the only scope there is.
HRESULT WINAPI DllInstall(BOOL install, LPCWSTR) {
    return registerServer(install != FALSE);
}

} // extern "C"
