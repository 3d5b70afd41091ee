/*
 * Exposes the plug-in's script object to a page as a COM control. The container sets the site, the
 * first script access builds host, plug-in and script object from it, and later calls go from a
 * name to an id and from the id to a member. Ids are positions in the member list, so that list
 * must keep its order between GetIDsOfNames and Invoke.
 */
#include "Plugin/windows/ComControl.h"

#include "Plugin/PluginIdentity.h"
#include "Plugin/windows/ComModule.h"
#include "Plugin/windows/ComText.h"
#include "Plugin/windows/ComValues.h"
#include "Plugin/windows/PageOrigin.h"
#include "Plugin/windows/Registrar.h"
#include "platform/pluginkit/EntryPoints.h"

#include <oleidl.h>

#include <vector>

namespace plugin::com {
namespace {

// Member n of the script object answers to DISPID n + 1.
DISPID memberId(std::size_t index) {
    // Numbering starts at 1 because DISPID 0 means the default member and negative ids are
    // reserved.
    return static_cast<DISPID>(index + 1);
}

// The address of the page that holds the control, through its container's moniker.
std::string pageAddress(IUnknown* site) {
    std::string address;
    IOleClientSite* clientSite = nullptr;
    // An empty address is returned when there is no site or it is no client site.
    if (!site || FAILED(site->QueryInterface(IID_IOleClientSite, reinterpret_cast<void**>(&clientSite))))
        return address;
    IMoniker* moniker = nullptr;
    if (SUCCEEDED(clientSite->GetMoniker(OLEGETMONIKER_ONLYIFTHERE, OLEWHICHMK_CONTAINER, &moniker)) && moniker) {
        IBindCtx* context = nullptr;
        LPOLESTR name = nullptr;
        if (SUCCEEDED(CreateBindCtx(0, &context)) && SUCCEEDED(moniker->GetDisplayName(context, nullptr, &name))) {
            address = registration::utf8FromWide(name);
            // GetDisplayName allocates the name, and the caller must free it with the COM
            // allocator.
            CoTaskMemFree(name);
        }
        if (context)
            context->Release();
        moniker->Release();
    }
    clientSite->Release();
    return address;
}

HRESULT scriptError(EXCEPINFO* error, const std::string& message) {
    if (error) {
        *error = EXCEPINFO{};
        error->bstrSource = bstrFromUtf8(identity::kInternalName);
        error->bstrDescription = bstrFromUtf8(message);
        error->scode = E_FAIL;
    }
    // This code tells the script engine to read the details from EXCEPINFO, whose strings then
    // belong to the caller.
    return DISP_E_EXCEPTION;
}

} // namespace

ComControl::ComControl() {
    objectCreated();
}

ComControl::~ComControl() {
    // The element goes away: its script object and plug-in object first, then the page's host,
    // which drops the answers still queued for it.
    script_.reset();
    plugin_.reset();
    if (host_)
        host_->shutdown();
    host_.reset();
    if (site_)
        site_->Release();
    // The object is counted until its parts are released, so the library cannot be found idle
    // while they are still going away.
    objectDestroyed();
}

HRESULT ComControl::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    // Both base interfaces derive from IUnknown. COM needs one fixed IUnknown pointer per object,
    // so it is always given through IDispatch.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
        *object = static_cast<IDispatch*>(this);
    } else if (IsEqualIID(iid, IID_IObjectWithSite)) {
        *object = static_cast<IObjectWithSite*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG ComControl::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG ComControl::Release() {
    // The count is kept in a local because the object may be gone by the time it is returned.
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

HRESULT ComControl::SetSite(IUnknown* site) {
    // The new site is referenced before the old one is released, so setting the same site again
    // cannot free it in between.
    if (site)
        site->AddRef();
    if (site_)
        site_->Release();
    site_ = site;
    return S_OK;
}

HRESULT ComControl::GetSite(REFIID iid, void** site) {
    if (!site)
        return E_POINTER;
    *site = nullptr;
    return site_ ? site_->QueryInterface(iid, site) : E_FAIL;
}

pluginkit::JSAPI* ComControl::scriptObject() {
    // The site must be set before the first script access: the host keeps the origin it was made
    // with, and a later SetSite does not change it. If the plug-in could not be made, the next
    // access tries again with the same host.
    if (!script_) {
        if (!host_)
            host_ = std::make_shared<ComBrowserHost>(originOfAddress(pageAddress(site_)));
        if (!plugin_)
            plugin_ = PluginKit_GetEntryPoints()->createPlugin(identity::kMimeType, host_);
        if (plugin_)
            script_ = plugin_->getRootJSAPI();
    }
    return script_.get();
}

HRESULT ComControl::GetTypeInfoCount(UINT* count) {
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT ComControl::GetTypeInfo(UINT, LCID, ITypeInfo**) {
    return E_NOTIMPL;
}

HRESULT ComControl::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (!names || !ids || count == 0)
        return E_INVALIDARG;
    // Every id is filled in first, so the caller gets defined values on each failure below.
    for (UINT n = 0; n < count; ++n)
        ids[n] = DISPID_UNKNOWN;
    pluginkit::JSAPI* script = scriptObject();
    if (!script)
        return DISP_E_UNKNOWNNAME;
    const std::string name = registration::utf8FromWide(names[0]);
    const std::vector<std::string> members = script->getMemberNames();
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (members[i] == name)
            ids[0] = memberId(i);
    }
    // Named arguments are not supported.
    return ids[0] == DISPID_UNKNOWN || count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT ComControl::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* error, UINT*) {
    pluginkit::JSAPI* script = scriptObject();
    if (!script)
        return DISP_E_MEMBERNOTFOUND;
    const std::vector<std::string> members = script->getMemberNames();
    // With three members, ids 1 to 3 are valid, while 0 and 4 are refused.
    if (id < 1 || static_cast<std::size_t>(id) > members.size())
        return DISP_E_MEMBERNOTFOUND;
    const std::string& name = members[static_cast<std::size_t>(id) - 1];
    // A property write carries its value as a named argument by convention, so writes are exempt.
    if (params && params->cNamedArgs > 0 && !(flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)))
        return DISP_E_NONAMEDARGS;

    pluginkit::VariantList args;
    const UINT count = params ? params->cArgs : 0;
    // The page's arguments arrive last first.
    for (UINT i = count; i-- > 0;)
        args.push_back(fromVariant(params->rgvarg[i], host_));

    pluginkit::ScriptResult outcome;
    // Script engines may set the method and property-read flags together, so the member's own kind
    // decides. A method is tried first.
    if ((flags & DISPATCH_METHOD) && script->HasMethod(name)) {
        outcome = script->Invoke(name, args);
    } else if ((flags & DISPATCH_PROPERTYGET) && script->HasProperty(name)) {
        if (!args.empty())
            return DISP_E_BADPARAMCOUNT;
        outcome = script->GetProperty(name);
    } else if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        if (args.size() != 1)
            return DISP_E_BADPARAMCOUNT;
        outcome = script->SetProperty(name, args.front());
    } else {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (outcome.failed())
        return scriptError(error, *outcome.error);
    // The caller may pass no result when it ignores the value.
    if (result)
        toVariant(outcome.value, *result);
    return S_OK;
}

} // namespace plugin::com
