/*
 * Presents a kit script interface to the browser as an NPObject. The browser calls the functions
 * listed in scriptClass, which recover the ScriptObject from the NPObject pointer, translate names
 * and values, and call the JSAPI. Results of calls and property accesses go back through answer,
 * which turns a failure into a script exception. newScriptObject must fill in the script before
 * the object is handed out, since the callbacks use it unchecked.
 */
#include "Plugin/windows/NpapiScriptObject.h"

#include "Plugin/windows/NpapiBrowser.h"
#include "Plugin/windows/NpapiValues.h"

#include <string>
#include <vector>

namespace plugin::npapi_side {
namespace {

using npapi::NPIdentifier;
using npapi::NPObject;
using npapi::NPVariant;

struct ScriptObject {
    // Must stay the first member: the browser knows only this header's address, and of() casts it
    // back to the whole struct.
    NPObject header;
    npapi::NPP instance;
    std::shared_ptr<pluginkit::JSAPI> script;
    std::shared_ptr<pluginkit::BrowserHost> host;
};

ScriptObject& of(NPObject* object) {
    return *reinterpret_cast<ScriptObject*>(object);
}

// Called by the browser from within createobject. The braces leave script and host empty until
// newScriptObject sets them.
NPObject* allocateScript(npapi::NPP, npapi::NPClass*) {
    return &(new ScriptObject{})->header;
}

// Deletes the whole ScriptObject, not just the header, so that its shared references to script and
// host are dropped as well.
void deallocateScript(NPObject* object) {
    delete &of(object);
}

// On failure the result is left untouched and false is returned. A null result means the caller
// wants no value, as setProperty does.
bool answer(NPObject* object, const pluginkit::ScriptResult& outcome, NPVariant* result) {
    if (outcome.failed()) {
        browser().setexception(object, outcome.error->c_str());
        return false;
    }
    if (result)
        toNPVariant(of(object).instance, outcome.value, *result);
    return true;
}

bool hasMethod(NPObject* object, NPIdentifier id) {
    return of(object).script->HasMethod(identifierName(id));
}

bool hasProperty(NPObject* object, NPIdentifier id) {
    return of(object).script->HasProperty(identifierName(id));
}

bool invoke(NPObject* object, NPIdentifier id, const NPVariant* args, std::uint32_t count, NPVariant* result) {
    ScriptObject& self = of(object);
    pluginkit::VariantList arguments;
    for (std::uint32_t i = 0; i < count; ++i)
        arguments.push_back(fromNPVariant(self.instance, args[i], self.host));
    return answer(object, self.script->Invoke(identifierName(id), arguments), result);
}

bool getProperty(NPObject* object, NPIdentifier id, NPVariant* result) {
    return answer(object, of(object).script->GetProperty(identifierName(id)), result);
}

bool setProperty(NPObject* object, NPIdentifier id, const NPVariant* value) {
    ScriptObject& self = of(object);
    return answer(object, self.script->SetProperty(identifierName(id), fromNPVariant(self.instance, *value, self.host)),
                  nullptr);
}

// The browser frees the array with its own allocator, so it must come from memalloc. With no names
// one unused slot is requested, avoiding an allocation of size 0, and count stays 0.
bool enumerate(NPObject* object, NPIdentifier** ids, std::uint32_t* count) {
    const std::vector<std::string> names = of(object).script->getMemberNames();
    *count = static_cast<std::uint32_t>(names.size());
    *ids = static_cast<NPIdentifier*>(
        browser().memalloc(static_cast<std::uint32_t>(sizeof(NPIdentifier) * (names.empty() ? 1 : names.size()))));
    for (std::size_t i = 0; i < names.size(); ++i)
        (*ids)[i] = identifier(names[i]);
    return true;
}

// The entries are positional, so their order must match NPClass. The null ones are operations this
// object does not offer, such as calling the object itself or removing a property.
npapi::NPClass scriptClass{npapi::NP_CLASS_STRUCT_VERSION,
                           &allocateScript,
                           &deallocateScript,
                           nullptr,
                           &hasMethod,
                           &invoke,
                           nullptr,
                           &hasProperty,
                           &getProperty,
                           &setProperty,
                           nullptr,
                           &enumerate,
                           nullptr};

} // namespace

NPObject* newScriptObject(npapi::NPP instance, std::shared_ptr<pluginkit::JSAPI> script,
                          std::shared_ptr<pluginkit::BrowserHost> host) {
    // createobject runs allocateScript, which is why the returned pointer may be treated as a
    // ScriptObject. It comes with one reference, which passes to the caller.
    NPObject* object = browser().createobject(instance, &scriptClass);
    ScriptObject& self = of(object);
    self.instance = instance;
    self.script = std::move(script);
    self.host = std::move(host);
    return object;
}

} // namespace plugin::npapi_side
