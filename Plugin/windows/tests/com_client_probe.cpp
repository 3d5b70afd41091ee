// A page's side of the ActiveX control, driven through COM as a script engine would: creates the
// control by its ProgID, gives it a site for a page address, calls its members through IDispatch
// with page objects for maps and callbacks, and prints every outcome as a line
// "<step> <outcome> <JSON>"; com_client_wine_test.py checks them.
#include "Plugin/windows/ScriptValueObject.h"

#include <dispex.h>
#include <ocidl.h>
#include <oleidl.h>
#include <urlmon.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

using plugin::com::ScriptValueObject;
using pluginkit::VariantList;
using pluginkit::VariantMap;

namespace {

// Converts UTF-16 to UTF-8 in two passes: the first call asks for the size, the second fills the
// buffer. With length -1 the size includes the terminating null, which is dropped at the end, so
// L"ab" gives 3 and then two characters. An explicit length counts no null, and a length of 0
// yields an empty string.
std::string narrow(const wchar_t* text, int length = -1) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    if (length < 0 && !out.empty())
        out.pop_back();
    return out;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Declared ahead because this function and jsonOfObject call each other for nested objects.
std::string json(const VARIANT& value);

// An object the control handed over: an array when it has a "length", else its enumerable members.
std::string jsonOfObject(IDispatch* object) {
    if (!object)
        return "null";
    IDispatchEx* expando = nullptr;
    // An object without IDispatchEx, such as a PageFunction, cannot be enumerated and prints as a
    // fixed text.
    if (FAILED(object->QueryInterface(IID_IDispatchEx, reinterpret_cast<void**>(&expando))))
        return "\"<object>\"";
    OLECHAR lengthName[] = L"length";
    LPOLESTR names[1] = {lengthName};
    DISPID lengthId = DISPID_UNKNOWN;
    // Any object that knows the name "length" is printed as an array, whatever its other members
    // are.
    const bool array = SUCCEEDED(object->GetIDsOfNames(IID_NULL, names, 1, 0, &lengthId));
    std::string out = array ? "[" : "{";
    DISPID id = DISPID_STARTENUM;
    bool first = true;
    // Each id found is passed back in to get the next one. The test is for S_OK and not SUCCEEDED,
    // because the walk ends with S_FALSE, which is a success code.
    while (expando->GetNextDispID(fdexEnumDefault, id, &id) == S_OK) {
        BSTR name = nullptr;
        expando->GetMemberName(id, &name);
        VARIANT member;
        VariantInit(&member);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        expando->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &member, nullptr, nullptr);
        out += first ? "" : ",";
        if (!array)
            out += quoted(narrow(name)) + ":";
        out += json(member);
        first = false;
        // Drops the string or object that the member holds, which must wait until json has read
        // it.
        VariantClear(&member);
        SysFreeString(name);
    }
    expando->Release();
    return out + (array ? "]" : "}");
}

// Chooses the JSON form by the type tag and only reads the value, so the caller still has to clear
// it. A type with no case here prints its tag number, for example "<vt 20>" for VT_I8, so an
// unexpected type shows in the output.
std::string json(const VARIANT& value) {
    switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
        return "null";
    case VT_BOOL:
        // VARIANT_TRUE is -1, so the flag is tested for being nonzero and not compared with 1.
        return value.boolVal ? "true" : "false";
    case VT_I4:
        return std::to_string(value.lVal);
    case VT_R8: {
        char text[64];
        // Seventeen significant digits are enough to read the same double back; a whole number
        // such as 3.0 prints as 3.
        std::snprintf(text, sizeof text, "%.17g", value.dblVal);
        return text;
    }
    case VT_BSTR:
        // A BSTR carries its own length, so text with a null inside is kept whole. SysStringLen
        // gives 0 for a null BSTR, which prints as an empty string.
        return quoted(narrow(value.bstrVal, static_cast<int>(SysStringLen(value.bstrVal))));
    case VT_DISPATCH:
        return jsonOfObject(value.pdispVal);
    default:
        return "\"<vt " + std::to_string(value.vt) + ">\"";
    }
}

// A page function: counts its calls and prints each with its arguments.
class PageFunction final : public IDispatch {
public:
    PageFunction(std::string step, std::string outcome) : step_(std::move(step)), outcome_(std::move(outcome)) {}
    int calls() const { return calls_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The count is a plain integer that starts at 1 for the creator, so references must not be
    // taken or dropped on two threads at once.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        // A script function is called through its default member with the method flag. Other
        // requests are refused before the counter moves.
        if (id != DISPID_VALUE || !(flags & DISPATCH_METHOD))
            return DISP_E_MEMBERNOTFOUND;
        ++calls_;
        // The thread check: answers arrive on the thread that called the control.
        const bool onCallingThread = GetCurrentThreadId() == callingThread;
        std::string arguments = "[";
        // The arguments arrive last first, so the index runs down to print them in the page's
        // order: with two, it prints rgvarg[1], a comma, then rgvarg[0]. Testing before the
        // decrement lets the unsigned index stop at 0 and skips the loop when there are no
        // arguments.
        for (UINT i = params->cArgs; i-- > 0;)
            arguments += json(params->rgvarg[i]) + (i ? "," : "");
        std::printf("%s %s {\"onCallingThread\":%s,\"arguments\":%s]}\n", step_.c_str(), outcome_.c_str(),
                    onCallingThread ? "true" : "false", arguments.c_str());
        // Flushed line by line, so that the lines so far are not lost in the buffer if the process
        // ends abruptly.
        std::fflush(stdout);
        return S_OK;
    }

    // Shared by all page functions; main sets it before it creates the first control.
    static DWORD callingThread;

private:
    // Private, so that the object can only be ended through Release.
    ~PageFunction() = default;
    const std::string step_;
    const std::string outcome_;
    ULONG references_ = 1;
    int calls_ = 0;
};

DWORD PageFunction::callingThread = 0;

// The container site of the page, which names the page's address through its moniker.
class PageSite final : public IOleClientSite {
public:
    explicit PageSite(const wchar_t* address) : address_(address) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite)) {
            *object = static_cast<IOleClientSite*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD which, IMoniker** moniker) override {
        *moniker = nullptr;
        // Only the container's moniker carries the page's address. Other kinds fail, with the
        // output already set to null.
        if (which != OLEWHICHMK_CONTAINER)
            return E_FAIL;
        return CreateURLMoniker(nullptr, address_.c_str(), moniker);
    }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override {
        *container = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

private:
    ~PageSite() = default;
    const std::wstring address_;
    ULONG references_ = 1;
};

// Runs the thread's message loop for the given time, or until one of the given functions has been
// called. A single-threaded apartment receives calls from other threads as window messages, so
// without this loop they would not be delivered. An empty list means the full time, as in the last
// wait of main.
void pumpFor(DWORD milliseconds, const std::vector<PageFunction*>& until = {}) {
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: a start of 0xFFFFFFF0 and a
    // present value of 0x10 give 32 milliseconds.
    while (GetTickCount() - start < milliseconds) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Checked after the queue is drained, so that a callback run by one of those messages
        // counts in the same round.
        bool answered = false;
        for (const PageFunction* function : until)
            answered = answered || function->calls() > 0;
        if (answered)
            return;
        Sleep(5);
    }
}

struct Control {
    IDispatch* dispatch = nullptr;
};

// Finds the class by its ProgID and creates the control inside this process. On failure it prints
// the status and returns with dispatch still null. A null pageAddress leaves the control without a
// site.
Control createControl(const wchar_t* pageAddress) {
    Control control;
    CLSID classId{};
    HRESULT status = CLSIDFromProgID(L"HavelmoorTechnologies.HavelmoorUploaderPlugin.1", &classId);
    if (SUCCEEDED(status))
        status = CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                  reinterpret_cast<void**>(&control.dispatch));
    if (FAILED(status)) {
        std::printf("create refused {\"code\":%ld}\n", static_cast<long>(status));
        return control;
    }
    if (pageAddress) {
        IObjectWithSite* withSite = nullptr;
        if (SUCCEEDED(control.dispatch->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&withSite)))) {
            auto* site = new PageSite(pageAddress);
            withSite->SetSite(site);
            // Drops the reference the site was created with; from here on it lives as long as
            // others hold it.
            site->Release();
            withSite->Release();
        }
    }
    return control;
}

DISPID memberId(IDispatch* object, const wchar_t* name) {
    // GetIDsOfNames takes pointers to writable text, hence the copy. The id stays DISPID_UNKNOWN
    // unless the lookup sets it.
    std::wstring copy = name;
    LPOLESTR names[1] = {copy.data()};
    DISPID id = DISPID_UNKNOWN;
    object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    return id;
}

// Prints "<step> result <JSON>" or "<step> refused {"code":..,"message":..}".
void printOutcome(const std::string& step, HRESULT status, const VARIANT& result, const EXCEPINFO& error) {
    if (SUCCEEDED(status)) {
        std::printf("%s result %s\n", step.c_str(), json(result).c_str());
    } else {
        // The description is null unless the call filled it in; the message is then printed as an
        // empty string.
        const std::string message = error.bstrDescription ? narrow(error.bstrDescription) : "";
        std::printf("%s refused {\"code\":%ld,\"message\":%s}\n", step.c_str(), static_cast<long>(status),
                    quoted(message).c_str());
    }
    std::fflush(stdout);
}

// Calls one member by name, prints the outcome and returns the status. It takes over the arguments
// and clears them whether or not the call succeeds, so a caller that wants to keep an object must
// add a reference first, as callback does.
HRESULT invoke(IDispatch* object, const std::string& step, const wchar_t* name, WORD flags,
               std::vector<VARIANT> arguments) {
    // Arguments travel last first.
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    // COM requires the new value of a property to be passed as the named argument
    // DISPID_PROPERTYPUT.
    if (flags == DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &putId;
        params.cNamedArgs = 1;
    }
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO error{};
    const HRESULT status =
        object->Invoke(memberId(object, name), IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result, &error, nullptr);
    printOutcome(step, status, result, error);
    VariantClear(&result);
    // The callee allocates the error strings and the caller frees them. SysFreeString accepts
    // null, so fields left unset need no test.
    SysFreeString(error.bstrSource);
    SysFreeString(error.bstrDescription);
    SysFreeString(error.bstrHelpFile);
    // The reversed vector holds plain copies of the same VARIANTs, so only one of the two may be
    // cleared; clearing both would release each object twice.
    for (VARIANT& argument : arguments)
        VariantClear(&argument);
    return status;
}

// Widens each byte to one UTF-16 unit, so the value has to be ASCII.
VARIANT text(const std::string& value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    const std::wstring wide(value.begin(), value.end());
    v.bstrVal = SysAllocString(wide.c_str());
    return v;
}

VARIANT number(int value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

VARIANT object(IDispatch* dispatch) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = dispatch; // the VARIANT owns the reference
    return v;
}

// The added reference goes with the VARIANT and is dropped when invoke clears it. The function's
// first reference stays with callbackPairs, so its calls can still be counted after the control
// has let go of it.
VARIANT callback(PageFunction* function) {
    function->AddRef();
    return object(function);
}

// Every method call of the run: its two callbacks, checked for exactly one answer at the end.
std::vector<std::pair<std::string, std::pair<PageFunction*, PageFunction*>>> callbackPairs;

std::pair<PageFunction*, PageFunction*> callbacks(const std::string& step) {
    auto pair = std::make_pair(new PageFunction(step, "success"), new PageFunction(step, "error"));
    callbackPairs.emplace_back(step, pair);
    return pair;
}

// Calls a method with the given leading arguments and a fresh callback pair; waits for the answer.
void call(IDispatch* control, const std::string& step, const wchar_t* name, std::vector<VARIANT> arguments,
          DWORD timeout = 30000) {
    const auto [onSuccess, onError] = callbacks(step);
    arguments.push_back(callback(onSuccess));
    arguments.push_back(callback(onError));
    // A refused call has no answer to wait for, and pumping would use up the whole timeout.
    if (SUCCEEDED(invoke(control, step, name, DISPATCH_METHOD, std::move(arguments))))
        pumpFor(timeout, {onSuccess, onError});
}

} // namespace

// usage: com_client_probe <serial> <measurement id> <measurement id>
int main(int argc, char** argv) {
    // The exit code is 2 for wrong usage, 1 when the first control cannot be created and 0
    // otherwise, even if single calls are refused; those show only in the printed lines.
    if (argc != 4) {
        std::fprintf(stderr, "usage: com_client_probe <serial> <measurement id> <measurement id>\n");
        return 2;
    }
    const std::string serial = argv[1];
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    PageFunction::callingThread = GetCurrentThreadId();

    Control page = createControl(L"https://service.havelmoor.example/upload/index.html");
    if (!page.dispatch) {
        return 1;
    }
    IDispatch* control = page.dispatch;
    invoke(control, "version", L"version", DISPATCH_PROPERTYGET, {});
    // Tries to overwrite the version and reads it again, so that the output shows whether the
    // value stayed the same.
    invoke(control, "versionAssigned", L"version", DISPATCH_PROPERTYPUT, {text("9.9.9.9")});
    invoke(control, "versionAfterAssignment", L"version", DISPATCH_PROPERTYGET, {});

    call(control, "getDeviceCount", L"getDeviceCount", {});
    call(control, "getDeviceSerialNumbers", L"getDeviceSerialNumbers", {});
    call(control, "getDeviceList", L"getDeviceList", {});
    call(control, "getDeviceInformation", L"getDeviceInformation", {text(serial)});

    // With mon counted from 1, the fields spell 15 June 2025, 12:30:05, which is a Sunday and so
    // matches a wday of 0.
    VariantMap time{{"sec", 5}, {"min", 30}, {"hour", 12}, {"mday", 15}, {"mon", 6}, {"year", 2025}, {"wday", 0}};
    // The object made by fromMap starts with one reference, which passes to the VARIANT and ends
    // when invoke clears it.
    call(control, "setDeviceTime", L"setDeviceTime", {text(serial), object(ScriptValueObject::fromMap(time))});
    // Differs from the accepted time in the month alone, so a different outcome can only come from
    // that field.
    VariantMap badTime = time;
    badTime["mon"] = 13;
    call(control, "setDeviceTimeOutOfRange", L"setDeviceTime",
         {text(serial), object(ScriptValueObject::fromMap(badTime))});
    VariantMap settings{{"timeZone", "5"}, {"ledBrightnessNormal", "40"}, {"nightMode", "true"}};
    call(control, "setDeviceSettings", L"setDeviceSettings",
         {text(serial), object(ScriptValueObject::fromMap(settings))});
    // Repeats the earlier query, so that the two answers can be compared around the time and
    // settings calls.
    call(control, "getDeviceInformationAfterwards", L"getDeviceInformation", {text(serial)});

    // Two measurements a day apart, so they stay two elements with no merge gap.
    const VariantList requests{
        VariantMap{{"guid", std::atoi(argv[2])}, {"startTime", std::int64_t{1394010422000}}},
        VariantMap{{"guid", std::atoi(argv[3])}, {"startTime", std::int64_t{1394096822000}}}};
    VariantList requestObjects;
    for (const auto& request : requests)
        requestObjects.push_back(request);
    call(control, "getRrData", L"getRrData",
         {text(serial), text(""), object(ScriptValueObject::fromList(requestObjects)), text("0")});

    // Wrong arguments: refused at once, and no callback ever runs.
    {
        // The error function is not passed on, but it is registered with its pair and so appears
        // in the final counts.
        const auto [onSuccess, onError] = callbacks("oneCallback");
        invoke(control, "oneCallback", L"getDeviceCount", DISPATCH_METHOD, {callback(onSuccess)});
        const auto [onSuccess3, onError3] = callbacks("threeArguments");
        invoke(control, "threeArguments", L"getDeviceCount", DISPATCH_METHOD,
               {callback(onSuccess3), callback(onError3), number(1)});
        const auto [onSuccessN, onErrorN] = callbacks("numberForText");
        invoke(control, "numberForText", L"clearDevice", DISPATCH_METHOD,
               {object(ScriptValueObject::fromMap({})), callback(onSuccessN), callback(onErrorN)});
    }

    // Pages of other origins (also one whose backslash a browser reads as a slash, so that the
    // service's name is only in the path), and a control without a page, may use nothing.
    for (const auto& [step, address] :
         {std::pair<std::string, const wchar_t*>{"otherOrigin", L"https://evil.example/"},
          {"backslashUserInfo", L"https://evil.example\\@service.havelmoor.example/"},
          {"noSite", nullptr}}) {
        Control other = createControl(address);
        const auto [onSuccess, onError] = callbacks(step);
        // Uses invoke and not call, so nothing is waited for here; an answer that still came would
        // be delivered by the pumping below and appear in the counts.
        invoke(other.dispatch, step, L"getDeviceCount", DISPATCH_METHOD, {callback(onSuccess), callback(onError)});
        invoke(other.dispatch, step + "Version", L"version", DISPATCH_PROPERTYGET, {});
        other.dispatch->Release();
    }

    // Late answers would show up here.
    pumpFor(1000);
    // The list still holds the first reference to each function, which keeps the counters
    // readable; the references are given up once printed.
    for (const auto& [step, pair] : callbackPairs) {
        std::printf("%s calls {\"success\":%d,\"error\":%d}\n", step.c_str(), pair.first->calls(),
                    pair.second->calls());
        pair.first->Release();
        pair.second->Release();
    }
    // The control must be released while its apartment still exists, so this comes before
    // CoUninitialize.
    control->Release();
    CoFreeUnusedLibraries();
    CoUninitialize();
    // Printed last, so a missing line shows that the run ended early.
    std::printf("done result true\n");
    return 0;
}
