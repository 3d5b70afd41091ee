/*
 * Hands out new controls to COM and passes server locks on to the module's counter, which decides
 * when the library may shut down.
 */
#include "Plugin/windows/ClassFactory.h"

#include "Plugin/windows/ComControl.h"
#include "Plugin/windows/ComModule.h"

#include <new>

namespace plugin::com {

HRESULT ClassFactory::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
        *object = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// One static class object; its references are the server locks' business.
ULONG ClassFactory::AddRef() {
    return 2;
}

ULONG ClassFactory::Release() {
    return 1;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    auto* control = new (std::nothrow) ComControl();
    if (!control)
        return E_OUTOFMEMORY;
    const HRESULT result = control->QueryInterface(iid, object);
    // A control starts with one reference, and a successful QueryInterface adds the caller's.
    // Dropping the first leaves the caller as sole owner, or deletes the control if the interface
    // was refused.
    control->Release();
    return result;
}

HRESULT ClassFactory::LockServer(BOOL lock) {
    lockServer(lock != FALSE);
    return S_OK;
}

} // namespace plugin::com
