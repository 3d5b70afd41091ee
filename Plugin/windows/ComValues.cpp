/*
 * Translates values in both directions between VARIANTs and the kit. Inbound, fromVariant starts
 * convert at depth 0; convert handles plain values itself and passes objects and arrays to
 * fromDispatch and fromSafeArray, which come back to convert one level deeper for each nested
 * value. Outbound, toVariant fills a fresh VARIANT and hands a page object back as the IDispatch
 * it came from. Inbound objects are read through live COM calls, so that conversion belongs on the
 * page's thread.
 */
#include "Plugin/windows/ComValues.h"

#include "Plugin/windows/ComPageObject.h"
#include "Plugin/windows/ComText.h"
#include "Plugin/windows/ScriptValueObject.h"

#include <dispex.h>

#include <limits>
#include <string>

namespace plugin::com {
namespace {

// Page objects nest; deeper ones are handed over without their properties.
constexpr int kMaxDepth = 8;

// Declared ahead because convert and the object and array readers call each other. The depth
// travels along as an argument, and enumerableMembers tests it against kMaxDepth.
pluginkit::variant convert(const VARIANT& value, const std::shared_ptr<pluginkit::BrowserHost>& host, int depth);

// Initialises out before the call, so the caller may clear it whether or not the read succeeds.
bool readProperty(IDispatch* object, DISPID id, VARIANT& out) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VariantInit(&out);
    return SUCCEEDED(object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &out, nullptr,
                                    nullptr));
}

// The enumerable properties of a script object, in the engine's order.
ComPageObject::Members enumerableMembers(IDispatch* object, const std::shared_ptr<pluginkit::BrowserHost>& host,
                                         int depth) {
    ComPageObject::Members members;
    IDispatchEx* expando = nullptr;
    // The depth test comes first, so at the limit no interface is requested and none has to be
    // released. The limit also ends cycles: an object whose only property refers to itself becomes
    // nine nested wrappers, depths 0 to 8, the last one without members. Objects without
    // IDispatchEx cannot be enumerated and get no members either.
    if (depth >= kMaxDepth || FAILED(object->QueryInterface(IID_IDispatchEx, reinterpret_cast<void**>(&expando))))
        return members;
    DISPID id = DISPID_STARTENUM;
    // The id is both cursor and output: each call continues after the member found last. The end
    // is reported as S_FALSE, which SUCCEEDED would accept, hence the comparison with S_OK.
    while (expando->GetNextDispID(fdexEnumDefault, id, &id) == S_OK) {
        BSTR name = nullptr;
        if (FAILED(expando->GetMemberName(id, &name)))
            continue;
        VARIANT value;
        // A property whose getter fails is left out of the list; its name and VARIANT are still
        // freed below.
        if (readProperty(expando, id, value))
            members.emplace_back(utf8FromBstr(name), convert(value, host, depth + 1));
        VariantClear(&value);
        SysFreeString(name);
    }
    expando->Release();
    return members;
}

// The array's length when the object is an array: a whole "length" and exactly the members
// "0" .. length - 1.
bool isArray(IDispatch* object, const ComPageObject::Members& members) {
    OLECHAR lengthName[] = L"length";
    LPOLESTR names[1] = {lengthName};
    DISPID id = DISPID_UNKNOWN;
    if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)))
        return false;
    VARIANT length;
    if (!readProperty(object, id, length))
        return false;
    const bool whole = SUCCEEDED(VariantChangeType(&length, &length, 0, VT_I4));
    const LONG count = whole ? length.lVal : -1;
    VariantClear(&length);
    // A cheap count check before the names are compared: a length of 3 needs exactly three
    // enumerated members.
    if (count < 0 || static_cast<std::size_t>(count) != members.size())
        return false;
    // The order counts too: "0", "1", "2" passes, while "1", "0", "2" or an extra named property
    // makes the value an ordinary object.
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (members[i].first != std::to_string(i))
            return false;
    }
    return true;
}

// A null pointer becomes the kit's Null, not Undefined. For an array only the converted elements
// are kept; any other object is wrapped together with the members just read, and the wrapper takes
// its own reference.
pluginkit::variant fromDispatch(IDispatch* object, const std::shared_ptr<pluginkit::BrowserHost>& host, int depth) {
    if (!object)
        return pluginkit::Null{};
    ComPageObject::Members members = enumerableMembers(object, host, depth);
    if (isArray(object, members)) {
        pluginkit::VariantList list;
        for (auto& member : members)
            list.push_back(std::move(member.second));
        return list;
    }
    return pluginkit::JSObjectPtr(std::make_shared<ComPageObject>(object, host, std::move(members)));
}

// Accepts one-dimensional arrays of VARIANT only; anything else becomes Undefined. The bounds are
// inclusive and need not start at 0: lower 1 and upper 3 give a list of three. An element that
// cannot be fetched is skipped, so later ones move down by one.
pluginkit::variant fromSafeArray(SAFEARRAY* array, const std::shared_ptr<pluginkit::BrowserHost>& host, int depth) {
    pluginkit::VariantList list;
    LONG lower = 0;
    LONG upper = -1;
    VARTYPE type = VT_EMPTY;
    if (!array || SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetVartype(array, &type)) || type != VT_VARIANT ||
        FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper)))
        return pluginkit::variant();
    for (LONG i = lower; i <= upper; ++i) {
        VARIANT item;
        VariantInit(&item);
        if (SUCCEEDED(SafeArrayGetElement(array, &i, &item)))
            list.push_back(convert(item, host, depth + 1));
        // SafeArrayGetElement delivers a copy, which has to be cleared on every round.
        VariantClear(&item);
    }
    return list;
}

pluginkit::variant convert(const VARIANT& value, const std::shared_ptr<pluginkit::BrowserHost>& host, int depth) {
    switch (value.vt) {
    case VT_EMPTY:
        return {};
    case VT_NULL:
        return pluginkit::Null{};
    case VT_BOOL:
        // Compared with VARIANT_FALSE because VARIANT_TRUE is -1, not 1.
        return value.boolVal != VARIANT_FALSE;
    case VT_I1:
        return static_cast<int>(value.cVal);
    case VT_UI1:
        return static_cast<int>(value.bVal);
    case VT_I2:
        return static_cast<int>(value.iVal);
    case VT_UI2:
        return static_cast<int>(value.uiVal);
    case VT_I4:
        return static_cast<std::int64_t>(value.lVal);
    case VT_UI4:
        return static_cast<std::int64_t>(value.ulVal);
    case VT_INT:
        return static_cast<std::int64_t>(value.intVal);
    case VT_UINT:
        return static_cast<std::int64_t>(value.uintVal);
    case VT_I8:
        return static_cast<std::int64_t>(value.llVal);
    case VT_R4:
        return static_cast<double>(value.fltVal);
    case VT_R8:
        return value.dblVal;
    case VT_BSTR:
        return utf8FromBstr(value.bstrVal);
    case VT_DISPATCH:
        return fromDispatch(value.pdispVal, host, depth);
    case VT_VARIANT | VT_BYREF:
        return value.pvarVal ? convert(*value.pvarVal, host, depth) : pluginkit::variant();
    case VT_ARRAY | VT_VARIANT:
        return fromSafeArray(value.parray, host, depth);
    default:
        // A value the kit has no type for converts to nothing a member accepts.
        return {};
    }
}

} // namespace

pluginkit::variant fromVariant(const VARIANT& value, const std::shared_ptr<pluginkit::BrowserHost>& host) {
    return convert(value, host, 0);
}

void toVariant(const pluginkit::variant& value, VARIANT& out) {
    // Marks out as VT_EMPTY without freeing earlier contents, so the caller must not pass a
    // VARIANT that still owns something. Undefined needs no more than this.
    VariantInit(&out);
    switch (value.kind()) {
    case pluginkit::VariantKind::Undefined:
        break;
    case pluginkit::VariantKind::Null:
        out.vt = VT_NULL;
        break;
    case pluginkit::VariantKind::Boolean:
        out.vt = VT_BOOL;
        out.boolVal = value.asBool() ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case pluginkit::VariantKind::Integer: {
        const std::int64_t number = value.asInteger();
        // VT_I4 holds 32 bits: 2147483647 stays an integer, while 2147483648 travels as the double
        // 2147483648.0. Beyond 2^53 a double can no longer represent every integer exactly.
        if (number >= std::numeric_limits<LONG>::min() && number <= std::numeric_limits<LONG>::max()) {
            out.vt = VT_I4;
            out.lVal = static_cast<LONG>(number);
        } else {
            out.vt = VT_R8;
            out.dblVal = static_cast<double>(number);
        }
        break;
    }
    case pluginkit::VariantKind::Real:
        out.vt = VT_R8;
        out.dblVal = value.asReal();
        break;
    case pluginkit::VariantKind::Text:
        out.vt = VT_BSTR;
        out.bstrVal = bstrFromUtf8(value.asText());
        break;
    case pluginkit::VariantKind::List:
        out.vt = VT_DISPATCH;
        out.pdispVal = ScriptValueObject::fromList(value.asList());
        break;
    case pluginkit::VariantKind::Map:
        out.vt = VT_DISPATCH;
        out.pdispVal = ScriptValueObject::fromMap(value.asMap());
        break;
    case pluginkit::VariantKind::Object: {
        const auto& object = value.asObject();
        // A page object goes back as its own IDispatch, so the page sees the same object again.
        // The extra reference belongs to the VARIANT and is released when the caller clears it.
        if (const auto* page = dynamic_cast<const ComPageObject*>(object.get())) {
            out.vt = VT_DISPATCH;
            out.pdispVal = page->dispatch();
            out.pdispVal->AddRef();
        } else if (object) {
            // Other kit objects are passed as a copy of their current properties; later changes to
            // the object do not reach that map.
            pluginkit::VariantMap properties;
            for (const std::string& name : object->getMemberNames())
                properties.emplace(name, object->GetProperty(name));
            out.vt = VT_DISPATCH;
            out.pdispVal = ScriptValueObject::fromMap(properties);
        } else {
            out.vt = VT_NULL;
        }
        break;
    }
    }
}

} // namespace plugin::com
