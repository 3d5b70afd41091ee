/*
 * Gives both sides of the plug-in boundary one binary layout, so that calls and values can cross
 * it as plain C data. The browser calls the plug-in through NPPluginFuncs, the plug-in calls back
 * through NPNetscapeFuncs, and script reaches an object through the NPClass its header points to.
 * Values travel as NPVariants, whose type says which union member is valid. Callers find members
 * by offset, so the order and width of the members ahead of a used one are part of the contract.
 */
#pragma once

// The public NPAPI ABI as far as this library and its test host use it: the types, the two
// function tables (browser and plug-in) and the value codes. Declared here from the interface's
// published layout; on Windows every table function uses the C calling convention and the three
// library entry points the standard one.
#include <cstdint>

namespace npapi {

using NPError = std::int16_t;
using NPReason = std::int16_t;
using NPBool = unsigned char;
using NPMIMEType = char*;
using NPUTF8 = char;
using NPIdentifier = void*;

inline constexpr NPError NPERR_NO_ERROR = 0;
inline constexpr NPError NPERR_GENERIC_ERROR = 1;
inline constexpr NPError NPERR_INVALID_INSTANCE_ERROR = 2;
inline constexpr NPError NPERR_INVALID_FUNCTABLE_ERROR = 3;
inline constexpr NPError NPERR_MODULE_LOAD_FAILED_ERROR = 4;
inline constexpr NPError NPERR_OUT_OF_MEMORY_ERROR = 5;
// The numbers follow the interface, not the order of these lines: 9 stands before 8 here.
inline constexpr NPError NPERR_INVALID_PARAM = 9;
inline constexpr NPError NPERR_INCOMPATIBLE_VERSION_ERROR = 8;

inline constexpr std::uint16_t NP_EMBED = 1;
inline constexpr int NP_VERSION_MAJOR = 0;

// One plug-in instance as both sides know it; each side keeps its state behind its own pointer and
// leaves the other's alone.
struct NPP_t {
    void* pdata; // the plug-in's
    void* ndata; // the browser's
};
using NPP = NPP_t*;

// Values of NPP_GetValue and NPN_GetValue that matter here.
enum NPPVariable : int {
    NPPVpluginNameString = 1,
    NPPVpluginDescriptionString = 2,
    NPPVpluginWindowBool = 3,
    NPPVpluginScriptableNPObject = 15,
};
// A number space separate from NPPVariable: 15 asks the browser for the page's window here, but
// asks the plug-in for its script object there.
enum NPNVariable : int {
    NPNVWindowNPObject = 15,
};

struct NPObject;
struct NPClass;

// Counts up from 0 in the order of the lines, so a zeroed NPVariant is Void and Object is 6; an
// entry put in between would renumber those after it.
enum NPVariantType : int {
    NPVariantType_Void,
    NPVariantType_Null,
    NPVariantType_Bool,
    NPVariantType_Int32,
    NPVariantType_Double,
    NPVariantType_String,
    NPVariantType_Object,
};

// The length counts bytes, not characters, and the text need not end in a null, so readers go by
// UTF8Length.
struct NPString {
    const NPUTF8* UTF8Characters;
    std::uint32_t UTF8Length;
};

// A String or Object variant that was filled as a result holds browser memory or a reference until
// releasevariantvalue gives it up.
struct NPVariant {
    NPVariantType type;
    union {
        bool boolValue;
        std::int32_t intValue;
        double doubleValue;
        NPString stringValue;
        NPObject* objectValue;
    } value;
};

using NPAllocateFunctionPtr = NPObject* (*)(NPP, NPClass*);
using NPDeallocateFunctionPtr = void (*)(NPObject*);
using NPInvalidateFunctionPtr = void (*)(NPObject*);
using NPHasMethodFunctionPtr = bool (*)(NPObject*, NPIdentifier);
using NPInvokeFunctionPtr = bool (*)(NPObject*, NPIdentifier, const NPVariant*, std::uint32_t, NPVariant*);
using NPInvokeDefaultFunctionPtr = bool (*)(NPObject*, const NPVariant*, std::uint32_t, NPVariant*);
using NPHasPropertyFunctionPtr = bool (*)(NPObject*, NPIdentifier);
using NPGetPropertyFunctionPtr = bool (*)(NPObject*, NPIdentifier, NPVariant*);
using NPSetPropertyFunctionPtr = bool (*)(NPObject*, NPIdentifier, const NPVariant*);
using NPRemovePropertyFunctionPtr = bool (*)(NPObject*, NPIdentifier);
using NPEnumerationFunctionPtr = bool (*)(NPObject*, NPIdentifier**, std::uint32_t*);
using NPConstructFunctionPtr = bool (*)(NPObject*, const NPVariant*, std::uint32_t, NPVariant*);

// From 2 on a class has enumerate, and from 3 on construct as well; the browser reads those
// members by this number.
inline constexpr std::uint32_t NP_CLASS_STRUCT_VERSION = 3;

// The operations of one kind of script object, shared through _class, so the table must outlive
// its objects.
struct NPClass {
    std::uint32_t structVersion;
    NPAllocateFunctionPtr allocate;
    NPDeallocateFunctionPtr deallocate;
    NPInvalidateFunctionPtr invalidate;
    NPHasMethodFunctionPtr hasMethod;
    NPInvokeFunctionPtr invoke;
    NPInvokeDefaultFunctionPtr invokeDefault;
    NPHasPropertyFunctionPtr hasProperty;
    NPGetPropertyFunctionPtr getProperty;
    NPSetPropertyFunctionPtr setProperty;
    NPRemovePropertyFunctionPtr removeProperty;
    NPEnumerationFunctionPtr enumerate;
    NPConstructFunctionPtr construct;
};

// Starts every script object. createobject sets the class and a count of 1; the release that
// brings the count to 0 leads to deallocate.
struct NPObject {
    NPClass* _class;
    std::uint32_t referenceCount;
};

struct NPSavedData;
struct NPWindow;
struct NPStream;
struct NPByteRange;
struct NPPrint;

// The plug-in's table, filled by NP_GetEntryPoints.
struct NPPluginFuncs {
    std::uint16_t size;
    std::uint16_t version;
    NPError (*newp)(NPMIMEType, NPP, std::uint16_t mode, std::int16_t argc, char** argn, char** argv, NPSavedData*);
    NPError (*destroy)(NPP, NPSavedData**);
    NPError (*setwindow)(NPP, NPWindow*);
    NPError (*newstream)(NPP, NPMIMEType, NPStream*, NPBool seekable, std::uint16_t* type);
    NPError (*destroystream)(NPP, NPStream*, NPReason);
    void (*asfile)(NPP, NPStream*, const char*);
    std::int32_t (*writeready)(NPP, NPStream*);
    std::int32_t (*write)(NPP, NPStream*, std::int32_t offset, std::int32_t length, void* buffer);
    void (*print)(NPP, NPPrint*);
    std::int16_t (*event)(NPP, void*);
    void (*urlnotify)(NPP, const char*, NPReason, void*);
    // Holds its place: without it getvalue and setvalue would move up by one pointer.
    void* javaClass;
    NPError (*getvalue)(NPP, NPPVariable, void*);
    NPError (*setvalue)(NPP, NPNVariable, void*);
};

// The browser's table, given to NP_Initialize; only the members up to the asynchronous call.
struct NPNetscapeFuncs {
    std::uint16_t size;
    std::uint16_t version;
    // The void* members keep the later ones at their offsets and cannot be called without a cast.
    void* geturl;
    void* posturl;
    void* requestread;
    void* newstream;
    void* write;
    void* destroystream;
    void* status;
    void* uagent;
    // Memory that passes between plug-in and browser comes from memalloc and goes back through
    // memfree, never through new and delete.
    void* (*memalloc)(std::uint32_t);
    void (*memfree)(void*);
    void* memflush;
    void* reloadplugins;
    void* getJavaEnv;
    void* getJavaPeer;
    void* geturlnotify;
    void* posturlnotify;
    NPError (*getvalue)(NPP, NPNVariable, void*);
    void* setvalue;
    void* invalidaterect;
    void* invalidateregion;
    void* forceredraw;
    NPIdentifier (*getstringidentifier)(const NPUTF8*);
    void (*getstringidentifiers)(const NPUTF8**, std::int32_t, NPIdentifier*);
    NPIdentifier (*getintidentifier)(std::int32_t);
    bool (*identifierisstring)(NPIdentifier);
    NPUTF8* (*utf8fromidentifier)(NPIdentifier);
    std::int32_t (*intfromidentifier)(NPIdentifier);
    NPObject* (*createobject)(NPP, NPClass*);
    NPObject* (*retainobject)(NPObject*);
    void (*releaseobject)(NPObject*);
    bool (*invoke)(NPP, NPObject*, NPIdentifier, const NPVariant*, std::uint32_t, NPVariant*);
    bool (*invokeDefault)(NPP, NPObject*, const NPVariant*, std::uint32_t, NPVariant*);
    bool (*evaluate)(NPP, NPObject*, NPString*, NPVariant*);
    bool (*getproperty)(NPP, NPObject*, NPIdentifier, NPVariant*);
    bool (*setproperty)(NPP, NPObject*, NPIdentifier, const NPVariant*);
    bool (*removeproperty)(NPP, NPObject*, NPIdentifier);
    bool (*hasproperty)(NPP, NPObject*, NPIdentifier);
    bool (*hasmethod)(NPP, NPObject*, NPIdentifier);
    void (*releasevariantvalue)(NPVariant*);
    void (*setexception)(NPObject*, const NPUTF8*);
    void* pushpopupsenabledstate;
    void* poppopupsenabledstate;
    bool (*enumerate)(NPP, NPObject*, NPIdentifier**, std::uint32_t*);
    // May be called from another thread; the function then runs on the browser's main thread with
    // the given pointer.
    void (*pluginthreadasynccall)(NPP, void (*)(void*), void*);
};

// The browser table version that has every member above.
inline constexpr std::uint16_t kRequiredBrowserVersion = 18;

} // namespace npapi
