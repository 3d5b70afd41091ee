/*
 * Lets the kit hold, read and call an object of the page. Reads are answered from the member list
 * taken at construction and make no COM call, while Invoke goes to the live IDispatch. The wrapper
 * keeps one COM reference from constructor to destructor, which tries to give it back on the
 * page's thread.
 */
#include "Plugin/windows/ComPageObject.h"

#include "Plugin/windows/ComValues.h"
#include "Plugin/windows/Registrar.h"
#include "platform/pluginkit/BrowserHost.h"
#include "platform/pluginkit/ScriptError.h"

namespace plugin::com {

ComPageObject::ComPageObject(IDispatch* object, std::weak_ptr<pluginkit::BrowserHost> host, Members members)
    : JSObject(std::move(host)), object_(object), members_(std::move(members)) {
    object_->AddRef();
}

ComPageObject::~ComPageObject() {
    // The page's objects are released on the page's thread while the page is there.
    IDispatch* object = object_;
    // The lambda captures the bare pointer, not this, because the wrapper is gone by the time it
    // runs. If the host is gone or does not take the call, the reference is released right here.
    const auto owner = host();
    if (owner && !owner->isMainThread() && owner->ScheduleOnMainThread([object] { object->Release(); }))
        return;
    object->Release();
}

pluginkit::variant ComPageObject::GetProperty(const std::string& name) const {
    for (const auto& [member, value] : members_) {
        if (member == name)
            return value;
    }
    return {};
}

std::vector<std::string> ComPageObject::getMemberNames() const {
    std::vector<std::string> names;
    for (const auto& member : members_)
        names.push_back(member.first);
    return names;
}

void ComPageObject::Invoke(const std::string& method, const pluginkit::VariantList& args) {
    DISPID id = DISPID_VALUE;
    if (!method.empty()) {
        std::wstring name = registration::wideFromUtf8(method);
        LPOLESTR names[1] = {name.data()};
        if (FAILED(object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)))
            throw pluginkit::script_error("No such member: " + method);
    }
    // Arguments travel last first.
    std::vector<VARIANT> arguments(args.size());
    // For args {a, b, c}, a lands in arguments[2] and c in arguments[0].
    for (std::size_t i = 0; i < args.size(); ++i) {
        VariantInit(&arguments[args.size() - 1 - i]);
        toVariant(args[i], arguments[args.size() - 1 - i]);
    }
    DISPPARAMS params{arguments.data(), nullptr, static_cast<UINT>(arguments.size()), 0};
    VARIANT result;
    VariantInit(&result);
    const HRESULT status =
        object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    // The call's result is dropped. Result and arguments are cleared before the status is checked,
    // so the throw leaks none of them.
    VariantClear(&result);
    for (VARIANT& argument : arguments)
        VariantClear(&argument);
    if (FAILED(status))
        throw pluginkit::script_error("The page's function failed");
}

} // namespace plugin::com
