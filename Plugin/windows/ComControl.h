#pragma once

#include "Plugin/windows/ComBrowserHost.h"
#include "platform/pluginkit/JSAPI.h"
#include "platform/pluginkit/PluginCore.h"

#include <ocidl.h>
#include <oaidl.h>

#include <memory>

namespace plugin::com {

// The ActiveX control of one page element. Its IDispatch is the element's script object: the
// plug-in object and its browser host are made on the page's first script access, on the page's
// thread, for the origin of the page the container site names (none without a site, so every
// member is then refused). Scripts reach it through IDispatch alone: its declared default interface
// derives from IDispatchEx, whose eight further methods only Internet Explorer's script engine
// calls, so answering that interface would promise methods the control does not have.
class ComControl final : public IDispatch, public IObjectWithSite {
public:
    ComControl();

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* error, UINT* argumentError) override;
    // IObjectWithSite
    HRESULT STDMETHODCALLTYPE SetSite(IUnknown* site) override;
    HRESULT STDMETHODCALLTYPE GetSite(REFIID iid, void** site) override;

private:
    ~ComControl();
    // The script object, made on first demand; null when the plug-in object cannot be made.
    pluginkit::JSAPI* scriptObject();

    volatile LONG references_ = 1;
    IUnknown* site_ = nullptr;
    std::shared_ptr<ComBrowserHost> host_;
    std::shared_ptr<pluginkit::PluginCore> plugin_;
    std::shared_ptr<pluginkit::JSAPI> script_;
};

} // namespace plugin::com
