// A minimal NPAPI browser: loads the plug-in library through NP_GetEntryPoints and NP_Initialize,
// makes an instance of the plug-in's MIME type on a page of a given address, and uses its
// scriptable object as a page would. Prints "<step> <outcome> <JSON>" lines that
// npapi_host_wine_test.py checks.
#include "Plugin/windows/NpapiTypes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <windows.h>

using namespace npapi;

namespace {

// Identifiers: one interned record per name or number.
struct Identifier {
    // Tells which of the next two fields holds the key; the other stays empty or 0.
    bool isString;
    std::string name;
    std::int32_t number;
};
// Guards both maps. Records are not removed while the program runs, so an identifier handed out
// stays valid.
std::mutex identifierMutex;
std::map<std::string, std::unique_ptr<Identifier>> stringIds;
std::map<std::int32_t, std::unique_ptr<Identifier>> intIds;

// Gives the same pointer for the same name each time, so that identifiers can be compared by
// address. The lookup adds an empty slot for a new name, which is then filled.
NPIdentifier getStringIdentifier(const NPUTF8* name) {
    const std::lock_guard lock(identifierMutex);
    auto& id = stringIds[name];
    if (!id)
        id.reset(new Identifier{true, name, 0});
    return id.get();
}

void getStringIdentifiers(const NPUTF8** names, std::int32_t count, NPIdentifier* ids) {
    // Leaves the locking to getStringIdentifier: the mutex is not recursive, so taking it here as
    // well would block.
    for (std::int32_t i = 0; i < count; ++i)
        ids[i] = getStringIdentifier(names[i]);
}

NPIdentifier getIntIdentifier(std::int32_t number) {
    const std::lock_guard lock(identifierMutex);
    auto& id = intIds[number];
    if (!id)
        id.reset(new Identifier{false, {}, number});
    return id.get();
}

bool identifierIsString(NPIdentifier id) {
    return static_cast<Identifier*>(id)->isString;
}

// Strings and id lists are allocated on one side and freed on the other, so host and plug-in must
// both use this pair and not their own runtime's heap.
void* memAlloc(std::uint32_t size) {
    return std::malloc(size);
}

void memFree(void* memory) {
    std::free(memory);
}

// Returns a copy that the caller must free with memFree, or null for a number. The size has one
// byte more than the name, for the terminating null.
NPUTF8* utf8FromIdentifier(NPIdentifier id) {
    const auto* identifier = static_cast<Identifier*>(id);
    if (!identifier->isString)
        return nullptr;
    auto* copy = static_cast<NPUTF8*>(memAlloc(static_cast<std::uint32_t>(identifier->name.size() + 1)));
    std::memcpy(copy, identifier->name.c_str(), identifier->name.size() + 1);
    return copy;
}

std::int32_t intFromIdentifier(NPIdentifier id) {
    return static_cast<Identifier*>(id)->number;
}

// A class with no allocate function gets a bare NPObject. The class and the count are set after
// allocation, so allocate need not do it, and the caller owns the first reference.
NPObject* createObject(NPP npp, NPClass* objectClass) {
    NPObject* object = objectClass->allocate ? objectClass->allocate(npp, objectClass)
                                             : static_cast<NPObject*>(std::malloc(sizeof(NPObject)));
    object->_class = objectClass;
    object->referenceCount = 1;
    return object;
}

NPObject* retainObject(NPObject* object) {
    if (object)
        ++object->referenceCount;
    return object;
}

void releaseObject(NPObject* object) {
    // The count goes down as part of the test, so only the call that brings it to 0 goes on to
    // free the object. Null is ignored.
    if (!object || --object->referenceCount > 0)
        return;
    if (object->_class->deallocate)
        object->_class->deallocate(object);
    else
        std::free(object);
}

// Frees the string or gives up the object reference. Marking the value void afterwards makes a
// second release of the same variant harmless.
void releaseVariantValue(NPVariant* value) {
    if (value->type == NPVariantType_String)
        memFree(const_cast<NPUTF8*>(value->value.stringValue.UTF8Characters));
    else if (value->type == NPVariantType_Object)
        releaseObject(value->value.objectValue);
    value->type = NPVariantType_Void;
}

// Like the wrappers after it, this goes through the object's class table and returns false for an
// entry that is null, which the callers take as a refusal.
bool invoke(NPP, NPObject* object, NPIdentifier id, const NPVariant* args, std::uint32_t count,
            NPVariant* result) {
    return object->_class->invoke && object->_class->invoke(object, id, args, count, result);
}

bool invokeDefault(NPP, NPObject* object, const NPVariant* args, std::uint32_t count, NPVariant* result) {
    return object->_class->invokeDefault && object->_class->invokeDefault(object, args, count, result);
}

bool getProperty(NPP, NPObject* object, NPIdentifier id, NPVariant* result) {
    // Set first, so that a failed read still leaves a result that can be printed or released.
    result->type = NPVariantType_Void;
    return object->_class->getProperty && object->_class->getProperty(object, id, result);
}

bool setProperty(NPP, NPObject* object, NPIdentifier id, const NPVariant* value) {
    return object->_class->setProperty && object->_class->setProperty(object, id, value);
}

bool hasProperty(NPP, NPObject* object, NPIdentifier id) {
    return object->_class->hasProperty && object->_class->hasProperty(object, id);
}

bool hasMethod(NPP, NPObject* object, NPIdentifier id) {
    return object->_class->hasMethod && object->_class->hasMethod(object, id);
}

// The object's class allocates the id array with memalloc, and the caller frees it, as json does.
bool enumerate(NPP, NPObject* object, NPIdentifier** ids, std::uint32_t* count) {
    return object->_class->enumerate && object->_class->enumerate(object, ids, count);
}

// Holds the latest message only. The page loop clears it before each call it prints, so that a
// refusal does not show an older text.
std::string lastException;
void setException(NPObject*, const NPUTF8* message) {
    lastException = message ? message : "";
}

// The browser's main-thread queue, run by the page loop below.
std::mutex queueMutex;
std::deque<std::pair<void (*)(void*), void*>> queued;
DWORD mainThread = 0;

// Can be called from any thread: it only stores the call under the lock, and runQueued carries it
// out on the thread that runs the page loop.
void pluginThreadAsyncCall(NPP, void (*call)(void*), void* data) {
    const std::lock_guard lock(queueMutex);
    queued.emplace_back(call, data);
}

void runQueued() {
    std::deque<std::pair<void (*)(void*), void*>> due;
    {
        const std::lock_guard lock(queueMutex);
        // Takes the whole queue under the lock and runs it after the lock is gone. A call may
        // queue another one, which would block on this mutex if it were still held; such a call
        // waits for the next round.
        due.swap(queued);
    }
    for (const auto& [call, data] : due)
        call(data);
}

// Page objects: a plain object with text properties (window.location), and functions.
struct PageObject {
    // Must stay the first field, because NPObject pointers are cast to PageObject and back.
    NPObject header;
    std::map<std::string, NPVariant> properties;
};

NPObject* allocatePageObject(NPP, NPClass*) {
    return &(new PageObject{})->header;
}

void deallocatePageObject(NPObject* object) {
    auto* page = reinterpret_cast<PageObject*>(object);
    // Gives up everything the properties own, so the end of a window object also drops its
    // location object.
    for (auto& [name, value] : page->properties)
        releaseVariantValue(&value);
    delete page;
}

bool pageHasProperty(NPObject* object, NPIdentifier id) {
    // A number identifier has an empty name, which matches none of the properties set here.
    return reinterpret_cast<PageObject*>(object)->properties.count(static_cast<Identifier*>(id)->name) > 0;
}

bool pageGetProperty(NPObject* object, NPIdentifier id, NPVariant* result) {
    auto& properties = reinterpret_cast<PageObject*>(object)->properties;
    const auto found = properties.find(static_cast<Identifier*>(id)->name);
    if (found == properties.end())
        return false;
    *result = found->second;
    // The plain copy above shares its pointer with the stored value. The caller releases what it
    // gets, so it needs a reference or a string of its own; otherwise that release would free what
    // the page object still holds.
    if (result->type == NPVariantType_Object) {
        retainObject(result->value.objectValue);
    } else if (result->type == NPVariantType_String) {
        const NPString& text = found->second.value.stringValue;
        // Stored strings come from textValue, which keeps a null after the text, so one byte
        // beyond the length can be copied too.
        auto* copy = static_cast<NPUTF8*>(memAlloc(text.UTF8Length + 1));
        std::memcpy(copy, text.UTF8Characters, text.UTF8Length + 1);
        result->value.stringValue = {copy, text.UTF8Length};
    }
    return true;
}

// With the other entries null, the wrappers above refuse to call, assign or enumerate a page
// object; it can only be read by name.
NPClass pageObjectClass{NP_CLASS_STRUCT_VERSION,
                        &allocatePageObject,
                        &deallocatePageObject,
                        nullptr,
                        nullptr,
                        nullptr,
                        nullptr,
                        &pageHasProperty,
                        &pageGetProperty,
                        nullptr,
                        nullptr,
                        nullptr,
                        nullptr};

// The length leaves out the terminating null that the copy carries. The string belongs to the
// variant and is freed by releaseVariantValue.
NPVariant textValue(const std::string& text) {
    NPVariant value{};
    value.type = NPVariantType_String;
    auto* copy = static_cast<NPUTF8*>(memAlloc(static_cast<std::uint32_t>(text.size() + 1)));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    value.value.stringValue = {copy, static_cast<std::uint32_t>(text.size())};
    return value;
}

// Builds the objects behind window.location.href. The first reference to the location object
// passes into the window's property, so releasing the window frees both.
NPObject* windowFor(const std::string& address) {
    auto* location = createObject(nullptr, &pageObjectClass);
    reinterpret_cast<PageObject*>(location)->properties["href"] = textValue(address);
    auto* window = createObject(nullptr, &pageObjectClass);
    NPVariant locationValue{};
    locationValue.type = NPVariantType_Object;
    locationValue.value.objectValue = location;
    reinterpret_cast<PageObject*>(window)->properties["location"] = locationValue;
    return window;
}

// The window of each instance, entered before the instance is made and removed after it is
// destroyed, so that the plug-in can ask for it during both.
std::map<NPP, NPObject*> windows;

NPError getValue(NPP npp, NPNVariable variable, void* value) {
    // Answers for the window object alone. The instance is looked up with count first, because the
    // index operator below would add a null entry for an unknown one. The plug-in gets a reference
    // of its own to release.
    if (variable != NPNVWindowNPObject || !windows.count(npp))
        return NPERR_GENERIC_ERROR;
    *static_cast<NPObject**>(value) = retainObject(windows[npp]);
    return NPERR_NO_ERROR;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// A value the plug-in handed over, as JSON: objects through enumerate, arrays by their "length".
std::string json(const NPVariant& value) {
    switch (value.type) {
    case NPVariantType_Void:
    case NPVariantType_Null:
        return "null";
    case NPVariantType_Bool:
        return value.value.boolValue ? "true" : "false";
    case NPVariantType_Int32:
        return std::to_string(value.value.intValue);
    case NPVariantType_Double:
        // Prints six decimals, so 0.5 comes out as 0.500000.
        return std::to_string(value.value.doubleValue);
    case NPVariantType_String:
        // The length bounds the text, so the string needs no terminating null.
        return quoted(
            std::string(value.value.stringValue.UTF8Characters, value.value.stringValue.UTF8Length));
    case NPVariantType_Object:
        break;
    }
    NPObject* object = value.value.objectValue;
    // Any object with a "length" is printed as an array, with the names of its members left out.
    const bool array = hasProperty(nullptr, object, getStringIdentifier("length"));
    NPIdentifier* ids = nullptr;
    std::uint32_t count = 0;
    std::string out = array ? "[" : "{";
    if (enumerate(nullptr, object, &ids, &count)) {
        for (std::uint32_t i = 0; i < count; ++i) {
            NPVariant member{};
            getProperty(nullptr, object, ids[i], &member);
            if (i)
                out += ',';
            if (!array)
                out += quoted(static_cast<Identifier*>(ids[i])->name) + ':';
            out += json(member);
            // The member came with its own reference or string, which is no longer needed once the
            // nested json call has read it.
            releaseVariantValue(&member);
        }
        memFree(ids);
    }
    return out + (array ? "]" : "}");
}

// A page function: counts its calls and prints each with its arguments.
struct PageFunction {
    // Has to stay first, for the same cast as in PageObject.
    NPObject header;
    // Neither text is copied or freed by the function object, so both must outlive it.
    const char* step;
    const char* outcome;
    int calls;
};

NPObject* allocateFunction(NPP, NPClass*) {
    return &(new PageFunction{})->header;
}

void deallocateFunction(NPObject* object) {
    delete reinterpret_cast<PageFunction*>(object);
}

bool callFunction(NPObject* object, const NPVariant* args, std::uint32_t count, NPVariant* result) {
    auto* function = reinterpret_cast<PageFunction*>(object);
    ++function->calls;
    std::string arguments = "[";
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i)
            arguments += ',';
        arguments += json(args[i]);
    }
    std::printf("%s %s {\"onMainThread\":%s,\"arguments\":%s]}\n", function->step, function->outcome,
                GetCurrentThreadId() == mainThread ? "true" : "false", arguments.c_str());
    std::fflush(stdout);
    result->type = NPVariantType_Void;
    // Tells the caller that the call was handled; the void result is what a page function without
    // a return value gives.
    return true;
}

// Only the invokeDefault entry is set among the call entries: the function object itself is
// called, not a method of it by name.
NPClass functionClass{NP_CLASS_STRUCT_VERSION,
                      &allocateFunction,
                      &deallocateFunction,
                      nullptr,
                      nullptr,
                      nullptr,
                      &callFunction,
                      nullptr,
                      nullptr,
                      nullptr,
                      nullptr,
                      nullptr,
                      nullptr};

// The caller owns the one reference that the new function starts with.
PageFunction* newFunction(const char* step, const char* outcome) {
    auto* function = reinterpret_cast<PageFunction*>(createObject(nullptr, &functionClass));
    function->step = step;
    function->outcome = outcome;
    return function;
}

// Wraps the object without adding a reference, so releasing the variant would use up the caller's
// own.
NPVariant objectValue(NPObject* object) {
    NPVariant value{};
    value.type = NPVariantType_Object;
    value.value.objectValue = object;
    return value;
}

// The result is taken by reference because the callers make the call that fills it in the same
// argument list; a copy could be made before the call has run.
void printCall(const char* step, bool called, const NPVariant& result) {
    if (called)
        std::printf("%s result %s\n", step, json(result).c_str());
    else
        std::printf("%s refused {\"message\":%s}\n", step, quoted(lastException).c_str());
    std::fflush(stdout);
}

using InitializeFunction = NPError(WINAPI*)(NPNetscapeFuncs*);
using GetEntryPointsFunction = NPError(WINAPI*)(NPPluginFuncs*);
using ShutdownFunction = NPError(WINAPI*)();

// An export of the library as its function type (cast through void(*)(), the generic function
// pointer type).
template <class Function> Function exported(HMODULE library, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

} // namespace

// usage: npapi_host_probe <plug-in library>
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: npapi_host_probe <plug-in library>\n");
        return 2;
    }
    mainThread = GetCurrentThreadId();
    HMODULE library = LoadLibraryA(argv[1]);
    auto getEntryPoints = exported<GetEntryPointsFunction>(library, "NP_GetEntryPoints");
    auto initialize = exported<InitializeFunction>(library, "NP_Initialize");
    auto shutdown = exported<ShutdownFunction>(library, "NP_Shutdown");
    if (!library || !getEntryPoints || !initialize || !shutdown) {
        std::printf("load refused {}\n");
        return 1;
    }

    NPNetscapeFuncs browser{};
    // Size and version tell the plug-in how much of the table it can expect. Entries not set below
    // stay null.
    browser.size = sizeof browser;
    browser.version = kRequiredBrowserVersion;
    browser.memalloc = &memAlloc;
    browser.memfree = &memFree;
    browser.getvalue = &getValue;
    browser.getstringidentifier = &getStringIdentifier;
    browser.getstringidentifiers = &getStringIdentifiers;
    browser.getintidentifier = &getIntIdentifier;
    browser.identifierisstring = &identifierIsString;
    browser.utf8fromidentifier = &utf8FromIdentifier;
    browser.intfromidentifier = &intFromIdentifier;
    browser.createobject = &createObject;
    browser.retainobject = &retainObject;
    browser.releaseobject = &releaseObject;
    browser.invoke = &invoke;
    browser.invokeDefault = &invokeDefault;
    browser.getproperty = &getProperty;
    browser.setproperty = &setProperty;
    browser.hasproperty = &hasProperty;
    browser.hasmethod = &hasMethod;
    browser.releasevariantvalue = &releaseVariantValue;
    browser.setexception = &setException;
    browser.enumerate = &enumerate;
    browser.pluginthreadasynccall = &pluginThreadAsyncCall;

    NPPluginFuncs plugin{};
    plugin.size = sizeof plugin;
    // The plug-in fills its own table first and is then given the browser's. Both are locals of
    // main, so they last until after the shutdown call.
    std::printf("getEntryPoints result %d\n", getEntryPoints(&plugin));
    std::printf("initialize result %d\n", initialize(&browser));
    const char* name = nullptr;
    // Asked without an instance, since the name belongs to the library. The text is not freed
    // here.
    plugin.getvalue(nullptr, NPPVpluginNameString, &name);
    std::printf("name result %s\n", quoted(name ? name : "").c_str());

    // An array and not a string literal, because newp takes a pointer to writable characters.
    char mimeType[] = "application/x-havelmooruploaderplugin";
    struct Page {
        const char* step;
        const char* address;
        // Decides only how long the loop waits for an answer, 20 seconds or 1; the results are
        // printed without being judged here.
        bool allowed;
    };
    // User information in the address is no part of the page's origin; a blob: page has the
    // origin of the address it holds.
    for (const Page& page :
         {Page{"service", "https://service.havelmoor.example/upload/index.html", true},
          Page{"visitor", "https://visitor@service.havelmoor.example/upload/index.html", true},
          Page{"serviceBlob", "blob:https://service.havelmoor.example/0d3c5e8a-6f1b-4b7e", true},
          Page{"otherOrigin", "https://evil.example/", false},
          Page{"serviceAsUserInfo", "https://service.havelmoor.example@evil.example/", false},
          // A browser reads the backslash as a slash: the host is evil.example.
          Page{"backslashUserInfo", "https://evil.example\\@service.havelmoor.example/", false},
          Page{"otherBlob", "blob:https://evil.example/0d3c5e8a-6f1b-4b7e", false},
          Page{"nestedBlob", "blob:blob:https://service.havelmoor.example/0d3c5e8a", false}}) {
        NPP_t instance{};
        // Must come before newp, because the plug-in may ask for the window while the instance is
        // being made.
        windows[&instance] = windowFor(page.address);
        const NPError created = plugin.newp(mimeType, &instance, NP_EMBED, 0, nullptr, nullptr, nullptr);
        std::printf("%s.new result %d\n", page.step, created);
        NPObject* script = nullptr;
        plugin.getvalue(&instance, NPPVpluginScriptableNPObject, &script);
        if (created != NPERR_NO_ERROR || !script)
            return 1;

        const std::string step = page.step;
        NPVariant version{};
        lastException.clear();
        printCall((step + ".version").c_str(),
                  getProperty(&instance, script, getStringIdentifier("version"), &version), version);
        releaseVariantValue(&version);

        // The functions keep only the pointer, and the temporary string is gone after this
        // statement, so the text is copied to the heap. The error function shares the copy.
        PageFunction* onSuccess = newFunction(strdup((step + ".getDeviceCount").c_str()), "success");
        PageFunction* onError = newFunction(onSuccess->step, "error");
        NPVariant args[2] = {objectValue(&onSuccess->header), objectValue(&onError->header)};
        NPVariant result{};
        lastException.clear();
        printCall(onSuccess->step,
                  invoke(&instance, script, getStringIdentifier("getDeviceCount"), args, 2, &result), result);
        releaseVariantValue(&result);
        lastException.clear();
        // Passes the same array with a count of 1, so that the plug-in sees the success function
        // alone.
        printCall((step + ".oneCallback").c_str(),
                  invoke(&instance, script, getStringIdentifier("getDeviceCount"), args, 1, &result), result);
        releaseVariantValue(&result);

        // The page's loop: the plug-in's answers arrive through the queue.
        const DWORD start = GetTickCount();
        // Ends as soon as either function has been called, or when the time is up. The answers run
        // inside runQueued, so the counters change on this thread.
        while (GetTickCount() - start < (page.allowed ? 20000u : 1000u) &&
               onSuccess->calls + onError->calls == 0) {
            runQueued();
            Sleep(5);
        }
        // One more wait and run of the queue after the first answer, so that a second or late one
        // shows in the counts.
        Sleep(200);
        runQueued();
        std::printf("%s calls {\"success\":%d,\"error\":%d}\n", onSuccess->step, onSuccess->calls,
                    onError->calls);
        releaseObject(&onSuccess->header);
        releaseObject(&onError->header);
        releaseObject(script);
        plugin.destroy(&instance, nullptr);
        // The window is released after destroy, so that it is still there if the plug-in uses it
        // while the instance ends.
        releaseObject(windows[&instance]);
        // The next round may place its instance at the same address, so the old entry must not
        // remain.
        windows.erase(&instance);
    }
    std::printf("shutdown result %d\n", shutdown());
    // Runs what was queued up to and during shutdown while the library is still loaded, because
    // the stored function pointers can lead into its code.
    runQueued();
    FreeLibrary(library);
    std::printf("done result true\n");
    return 0;
}
