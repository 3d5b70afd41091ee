#pragma once

#include "platform/pluginkit/Variant.h"

#include <dispex.h>

#include <string>
#include <utility>
#include <vector>

namespace plugin::com {

// A script object holding values: a map the page receives as an object with those properties,
// or a list it receives as an array (properties "0", "1", ... and "length"). Its properties are
// read through IDispatch and enumerated through IDispatchEx. Immutable, so any thread may read.
class ScriptValueObject final : public IDispatchEx {
public:
    static IDispatchEx* fromMap(const pluginkit::VariantMap& map);
    static IDispatchEx* fromList(const pluginkit::VariantList& list);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT*) override;
    // IDispatchEx
    HRESULT STDMETHODCALLTYPE GetDispID(BSTR name, DWORD flags, DISPID* id) override;
    HRESULT STDMETHODCALLTYPE InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                       EXCEPINFO* error, IServiceProvider*) override;
    HRESULT STDMETHODCALLTYPE DeleteMemberByName(BSTR, DWORD) override;
    HRESULT STDMETHODCALLTYPE DeleteMemberByDispID(DISPID) override;
    HRESULT STDMETHODCALLTYPE GetMemberProperties(DISPID, DWORD, DWORD*) override;
    HRESULT STDMETHODCALLTYPE GetMemberName(DISPID id, BSTR* name) override;
    HRESULT STDMETHODCALLTYPE GetNextDispID(DWORD flags, DISPID id, DISPID* next) override;
    HRESULT STDMETHODCALLTYPE GetNameSpaceParent(IUnknown** parent) override;

private:
    ScriptValueObject(std::vector<std::pair<std::wstring, pluginkit::variant>> members, std::size_t enumerable);
    ~ScriptValueObject() = default;

    const std::vector<std::pair<std::wstring, pluginkit::variant>> members_;
    // The first members are enumerable; an array's "length" is not.
    const std::size_t enumerable_;
    volatile LONG references_ = 1;
};

} // namespace plugin::com
