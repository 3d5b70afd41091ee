/*
 * Presents a fixed list of named values to a script engine as a COM object. The two factories
 * flatten a map or a list into one vector of name and value pairs, and a member's place in that
 * vector gives its DISPID, so lookup, reading and enumeration agree on the same numbers. A caller
 * turns a name into an id, or walks the ids with GetNextDispID, and then reads the value through
 * Invoke, which hands on to InvokeEx. After construction only the reference count changes.
 */
#include "Plugin/windows/ScriptValueObject.h"

#include "Plugin/windows/ComText.h"
#include "Plugin/windows/ComValues.h"
#include "Plugin/windows/Registrar.h"

// mingw's uuid library lacks the interface identifier of IDispatchEx.
extern "C" const IID IID_IDispatchEx = {0xa6ef9860, 0xc720, 0x11d0, {0x93, 0x37, 0x00, 0xa0, 0xc9, 0x0d, 0xca, 0xa9}};

namespace plugin::com {
namespace {

// Member n answers to DISPID n + 1.
DISPID memberId(std::size_t index) {
    // The shift keeps 0 free, because COM uses 0 for DISPID_VALUE and negative numbers for other
    // reserved ids. Index 0 becomes 1.
    return static_cast<DISPID>(index + 1);
}

} // namespace

ScriptValueObject::ScriptValueObject(std::vector<std::pair<std::wstring, pluginkit::variant>> members,
                                     std::size_t enumerable)
    : members_(std::move(members)), enumerable_(enumerable) {}

IDispatchEx* ScriptValueObject::fromMap(const pluginkit::VariantMap& map) {
    std::vector<std::pair<std::wstring, pluginkit::variant>> members;
    for (const auto& [name, value] : map)
        members.emplace_back(registration::wideFromUtf8(name), value);
    // Counted before the move below, since function arguments are evaluated in no fixed order.
    const std::size_t count = members.size();
    return new ScriptValueObject(std::move(members), count);
}

IDispatchEx* ScriptValueObject::fromList(const pluginkit::VariantList& list) {
    std::vector<std::pair<std::wstring, pluginkit::variant>> members;
    for (std::size_t i = 0; i < list.size(); ++i)
        members.emplace_back(std::to_wstring(i), list[i]);
    // Comes after the elements, so that the enumerable count leaves it out while a lookup by name
    // still finds it. With three elements, "0" to "2" get the ids 1 to 3 and "length" gets 4.
    members.emplace_back(L"length", pluginkit::variant(static_cast<std::int64_t>(list.size())));
    return new ScriptValueObject(std::move(members), list.size());
}

HRESULT ScriptValueObject::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IDispatchEx)) {
        *object = static_cast<IDispatchEx*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG ScriptValueObject::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG ScriptValueObject::Release() {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

HRESULT ScriptValueObject::GetTypeInfoCount(UINT* count) {
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT ScriptValueObject::GetTypeInfo(UINT, LCID, ITypeInfo**) {
    return E_NOTIMPL;
}

HRESULT ScriptValueObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (!names || !ids || count == 0)
        return E_INVALIDARG;
    HRESULT result = S_OK;
    for (UINT n = 0; n < count; ++n) {
        ids[n] = DISPID_UNKNOWN;
        // Named arguments have no meaning here.
        if (n > 0) {
            // The loop goes on after a failure, so that every entry of ids is set.
            result = DISP_E_UNKNOWNNAME;
            continue;
        }
        for (std::size_t i = 0; i < members_.size(); ++i) {
            if (members_[i].first == names[0])
                ids[0] = memberId(i);
        }
        if (ids[0] == DISPID_UNKNOWN)
            result = DISP_E_UNKNOWNNAME;
    }
    return result;
}

HRESULT ScriptValueObject::Invoke(DISPID id, REFIID, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                                  EXCEPINFO* error, UINT*) {
    return InvokeEx(id, locale, flags, params, result, error, nullptr);
}

HRESULT ScriptValueObject::GetDispID(BSTR name, DWORD, DISPID* id) {
    LPOLESTR names[1] = {name};
    return GetIDsOfNames(IID_NULL, names, 1, 0, id);
}

HRESULT ScriptValueObject::InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                    IServiceProvider*) {
    if (id < 1 || static_cast<std::size_t>(id) > members_.size())
        return DISP_E_MEMBERNOTFOUND;
    // Members can be read only. Flags that combine a method call with a property read pass this
    // test; a plain call or an assignment does not.
    if (!(flags & DISPATCH_PROPERTYGET))
        return DISP_E_MEMBERNOTFOUND;
    if (result)
        toVariant(members_[static_cast<std::size_t>(id) - 1].second, *result);
    return S_OK;
}

HRESULT ScriptValueObject::DeleteMemberByName(BSTR, DWORD) {
    return S_FALSE;
}

HRESULT ScriptValueObject::DeleteMemberByDispID(DISPID) {
    return S_FALSE;
}

HRESULT ScriptValueObject::GetMemberProperties(DISPID, DWORD, DWORD*) {
    return E_NOTIMPL;
}

HRESULT ScriptValueObject::GetMemberName(DISPID id, BSTR* name) {
    if (!name)
        return E_POINTER;
    if (id < 1 || static_cast<std::size_t>(id) > members_.size())
        return DISP_E_MEMBERNOTFOUND;
    *name = SysAllocString(members_[static_cast<std::size_t>(id) - 1].first.c_str());
    return S_OK;
}

HRESULT ScriptValueObject::GetNextDispID(DWORD, DISPID id, DISPID* next) {
    if (!next)
        return E_POINTER;
    // Ids run one ahead of indices, so the id of the last member is also the index of the next:
    // after id 2 the walk goes on at index 2, which has id 3.
    const std::size_t from = id == DISPID_STARTENUM ? 0 : static_cast<std::size_t>(id);
    if (id != DISPID_STARTENUM && id < 1)
        return E_INVALIDARG;
    // Ends a list's walk before "length": with three elements, id 3 gives 3 here and S_FALSE.
    if (from >= enumerable_) {
        *next = DISPID_UNKNOWN;
        return S_FALSE;
    }
    *next = memberId(from);
    return S_OK;
}

HRESULT ScriptValueObject::GetNameSpaceParent(IUnknown** parent) {
    if (parent)
        *parent = nullptr;
    return E_NOTIMPL;
}

} // namespace plugin::com
