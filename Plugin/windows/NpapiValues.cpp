/*
 * Converts values both ways between the page's script engine and the kit. On the way in, convert
 * and fromObject call each other down the tree of page values and copy what they read; a
 * PageObject also keeps a reference to the page's object for later calls. On the way out,
 * toNPVariant copies plain values and wraps lists, maps and kit objects in a ValueObject, which
 * the page reads through valueClass, while a PageObject goes back as the page object it stands
 * for. Everything goes through the browser's function table, so that must be in place first.
 */
#include "Plugin/windows/NpapiValues.h"

#include "Plugin/windows/NpapiBrowser.h"
#include "platform/pluginkit/JSObject.h"
#include "platform/pluginkit/ScriptError.h"

#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace plugin::npapi_side {
namespace {

using npapi::NPObject;
using npapi::NPVariant;

// Ends the walk through objects that refer to themselves or each other: members are read at depths
// 0 to 7, and at depth 8 none are enumerated.
constexpr int kMaxDepth = 8;

using Members = std::vector<std::pair<std::string, pluginkit::variant>>;

// A page object: its properties as read when it was handed over, and the object itself for calls
// back on the page's thread.
class PageObject final : public pluginkit::JSObject {
public:
    // Takes a reference of its own, so the object outlives the variant it was read from, which the
    // caller releases.
    PageObject(npapi::NPP instance, NPObject* object, std::weak_ptr<pluginkit::BrowserHost> host, Members members)
        : JSObject(std::move(host)), instance_(instance), object_(browser().retainobject(object)),
          members_(std::move(members)) {}

    ~PageObject() override {
        // The posted release runs after this PageObject is gone, so it captures a copy of the
        // pointer and not this.
        NPObject* object = object_;
        const auto owner = host();
        if (owner && !owner->isMainThread() &&
            owner->ScheduleOnMainThread([object] { browser().releaseobject(object); }))
            return;
        if (!owner || owner->isMainThread())
            browser().releaseobject(object);
        // Otherwise the page is gone, and with it the object.
    }

    // Answers from the copy in members_ without calling the browser; later changes in the page do
    // not show. An unknown name gives the undefined value.
    pluginkit::variant GetProperty(const std::string& name) const override {
        for (const auto& [member, value] : members_) {
            if (member == name)
                return value;
        }
        return {};
    }

    std::vector<std::string> getMemberNames() const override {
        std::vector<std::string> names;
        for (const auto& member : members_)
            names.push_back(member.first);
        return names;
    }

    // An empty method name calls the object itself as a function. What the page's function returns
    // is dropped; only failure is reported, as a script_error.
    void Invoke(const std::string& method, const pluginkit::VariantList& args) override {
        std::vector<NPVariant> arguments(args.size());
        for (std::size_t i = 0; i < args.size(); ++i)
            toNPVariant(instance_, args[i], arguments[i]);
        // Starts as Void so that releasing it below is valid even if the failed call left it
        // unwritten.
        NPVariant result{};
        result.type = npapi::NPVariantType_Void;
        const auto count = static_cast<std::uint32_t>(arguments.size());
        const bool called = method.empty()
                                ? browser().invokeDefault(instance_, object_, arguments.data(), count, &result)
                                : browser().invoke(instance_, object_, identifier(method), arguments.data(), count,
                                                   &result);
        // Result and arguments are released before the throw, so a failing call gives up the
        // copied texts and references too.
        browser().releasevariantvalue(&result);
        for (NPVariant& argument : arguments)
            browser().releasevariantvalue(&argument);
        if (!called)
            throw pluginkit::script_error("The page's function failed");
    }

    NPObject* object() const { return object_; }

private:
    npapi::NPP instance_;
    NPObject* const object_;
    const Members members_;
};

// Declared ahead because fromObject and convert call each other.
pluginkit::variant convert(npapi::NPP instance, const NPVariant& value,
                           const std::shared_ptr<pluginkit::BrowserHost>& host, int depth);

// Reads the members first and then decides between list and PageObject. If enumerate fails or the
// depth limit is reached, the member list stays empty.
pluginkit::variant fromObject(npapi::NPP instance, NPObject* object,
                              const std::shared_ptr<pluginkit::BrowserHost>& host, int depth) {
    Members members;
    npapi::NPIdentifier* ids = nullptr;
    std::uint32_t count = 0;
    if (depth < kMaxDepth && browser().enumerate(instance, object, &ids, &count)) {
        for (std::uint32_t i = 0; i < count; ++i) {
            NPVariant member{};
            if (browser().getproperty(instance, object, ids[i], &member)) {
                // The converted copy is complete before the next line releases the member: texts
                // are copied, and nested PageObjects hold their own references.
                members.emplace_back(identifierName(ids[i]), convert(instance, member, host, depth + 1));
                browser().releasevariantvalue(&member);
            }
        }
        // The browser allocated the identifier array, so it goes back through the browser's
        // memfree.
        browser().memfree(ids);
    }
    // An array: a whole "length" and exactly the members "0" .. length - 1.
    NPVariant length{};
    bool array = false;
    if (browser().getproperty(instance, object, identifier("length"), &length)) {
        const std::int64_t n = length.type == npapi::NPVariantType_Int32    ? length.value.intValue
                               : length.type == npapi::NPVariantType_Double ? static_cast<std::int64_t>(length.value.doubleValue)
                                                                            : -1;
        // The count is compared before the names. An array of two gives length 2 and members "0",
        // "1", and becomes a list; one with length 3 but only "0" and "2" has two members and
        // stays an object.
        array = n >= 0 && static_cast<std::size_t>(n) == members.size();
        for (std::size_t i = 0; array && i < members.size(); ++i)
            array = members[i].first == std::to_string(i);
        browser().releasevariantvalue(&length);
    }
    if (array) {
        pluginkit::VariantList list;
        for (auto& member : members)
            list.push_back(std::move(member.second));
        return list;
    }
    return pluginkit::JSObjectPtr(std::make_shared<PageObject>(instance, object, host, std::move(members)));
}

pluginkit::variant convert(npapi::NPP instance, const NPVariant& value,
                           const std::shared_ptr<pluginkit::BrowserHost>& host, int depth) {
    switch (value.type) {
    case npapi::NPVariantType_Void:
        return {};
    case npapi::NPVariantType_Null:
        return pluginkit::Null{};
    case npapi::NPVariantType_Bool:
        return value.value.boolValue;
    case npapi::NPVariantType_Int32:
        return static_cast<std::int64_t>(value.value.intValue);
    case npapi::NPVariantType_Double:
        return value.value.doubleValue;
    case npapi::NPVariantType_String:
        // Built from pointer and length, because an NPString need not end in a null.
        return std::string(value.value.stringValue.UTF8Characters, value.value.stringValue.UTF8Length);
    case npapi::NPVariantType_Object:
        return value.value.objectValue ? fromObject(instance, value.value.objectValue, host, depth)
                                       : pluginkit::variant(pluginkit::Null{});
    }
    // Reached only for a type code outside the enumeration, which then counts as undefined.
    return {};
}

// A script object holding values: a map's properties, or a list's "0", "1", ... and "length".
struct ValueObject {
    // Must stay first: the browser only knows the NPObject's address, and the functions below cast
    // it back to ValueObject.
    NPObject header;
    Members* members;
    // How many members, from the front, valueEnumerate reports. A list of two has three members
    // but 2 here, so "length" can be read yet is not enumerated.
    std::size_t enumerable;
};

// Called by the browser within createobject, which fills in the header's class and count
// afterwards. The members start empty and are set by newValueObject.
NPObject* allocateValue(npapi::NPP, npapi::NPClass*) {
    auto* object = new ValueObject{};
    object->members = new Members();
    return &object->header;
}

// Runs when the last reference is released, and undoes both allocations of allocateValue.
void deallocateValue(NPObject* object) {
    auto* value = reinterpret_cast<ValueObject*>(object);
    delete value->members;
    delete value;
}

// The pointer leads into the object's own members and holds as long as the object lives, since
// they are not changed after newValueObject. Null means no such name.
const pluginkit::variant* valueMember(NPObject* object, npapi::NPIdentifier id) {
    const std::string name = identifierName(id);
    for (const auto& [member, value] : *reinterpret_cast<ValueObject*>(object)->members) {
        if (member == name)
            return &value;
    }
    return nullptr;
}

bool valueHasProperty(NPObject* object, npapi::NPIdentifier id) {
    return valueMember(object, id) != nullptr;
}

// Hands out a conversion of its own, so the page can release the result without touching the
// stored value. For an unknown name the result stays unwritten.
bool valueGetProperty(NPObject* object, npapi::NPIdentifier id, NPVariant* result) {
    const pluginkit::variant* value = valueMember(object, id);
    if (!value)
        return false;
    toNPVariant(nullptr, *value, *result);
    return true;
}

bool valueHasMethod(NPObject*, npapi::NPIdentifier) {
    return false;
}

// The browser takes over the identifier array and frees it, hence memalloc. An empty object still
// asks for one slot, which avoids a request for zero bytes.
bool valueEnumerate(NPObject* object, npapi::NPIdentifier** ids, std::uint32_t* count) {
    const auto* value = reinterpret_cast<ValueObject*>(object);
    *count = static_cast<std::uint32_t>(value->enumerable);
    *ids = static_cast<npapi::NPIdentifier*>(browser().memalloc(static_cast<std::uint32_t>(
        sizeof(npapi::NPIdentifier) * (value->enumerable ? value->enumerable : 1))));
    for (std::size_t i = 0; i < value->enumerable; ++i)
        (*ids)[i] = identifier((*value->members)[i].first);
    return true;
}

// The entries go by position in NPClass. Setting, removing, calling and constructing are null, so
// the page can read these objects but not change or call them.
npapi::NPClass valueClass{npapi::NP_CLASS_STRUCT_VERSION,
                          &allocateValue,
                          &deallocateValue,
                          nullptr,
                          &valueHasMethod,
                          nullptr,
                          nullptr,
                          &valueHasProperty,
                          &valueGetProperty,
                          nullptr,
                          nullptr,
                          &valueEnumerate,
                          nullptr};

// Returns the object with the one reference from createobject, which passes to the caller.
NPObject* newValueObject(npapi::NPP instance, Members members, std::size_t enumerable) {
    NPObject* object = browser().createobject(instance, &valueClass);
    auto* value = reinterpret_cast<ValueObject*>(object);
    *value->members = std::move(members);
    value->enumerable = enumerable;
    return object;
}

} // namespace

pluginkit::variant fromNPVariant(npapi::NPP instance, const NPVariant& value,
                                 const std::shared_ptr<pluginkit::BrowserHost>& host) {
    return convert(instance, value, host, 0);
}

void toNPVariant(npapi::NPP instance, const pluginkit::variant& value, NPVariant& out) {
    // Overwrites without releasing, so out must not hold a text or reference that is still owned.
    out = NPVariant{};
    out.type = npapi::NPVariantType_Void;
    switch (value.kind()) {
    case pluginkit::VariantKind::Undefined:
        break;
    case pluginkit::VariantKind::Null:
        out.type = npapi::NPVariantType_Null;
        break;
    case pluginkit::VariantKind::Boolean:
        out.type = npapi::NPVariantType_Bool;
        out.value.boolValue = value.asBool();
        break;
    case pluginkit::VariantKind::Integer: {
        const std::int64_t number = value.asInteger();
        // NPAPI has no 64-bit integer: 2147483647 goes out as Int32, 2147483648 as Double. Beyond
        // 2^53 a double may round the number.
        if (number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max()) {
            out.type = npapi::NPVariantType_Int32;
            out.value.intValue = static_cast<std::int32_t>(number);
        } else {
            out.type = npapi::NPVariantType_Double;
            out.value.doubleValue = static_cast<double>(number);
        }
        break;
    }
    case pluginkit::VariantKind::Real:
        out.type = npapi::NPVariantType_Double;
        out.value.doubleValue = value.asReal();
        break;
    case pluginkit::VariantKind::Text: {
        // The browser frees the text with memfree.
        const std::string& text = value.asText();
        // One byte more for the closing null, which the length leaves out: "abc" takes 4 bytes and
        // has length 3.
        auto* copy = static_cast<char*>(browser().memalloc(static_cast<std::uint32_t>(text.size() + 1)));
        std::memcpy(copy, text.c_str(), text.size() + 1);
        out.type = npapi::NPVariantType_String;
        out.value.stringValue = {copy, static_cast<std::uint32_t>(text.size())};
        break;
    }
    case pluginkit::VariantKind::List: {
        Members members;
        const auto& list = value.asList();
        for (std::size_t i = 0; i < list.size(); ++i)
            members.emplace_back(std::to_string(i), list[i]);
        // Added last and left out of the count passed below, so that enumerating the list gives
        // its indexes only.
        members.emplace_back("length", static_cast<std::int64_t>(list.size()));
        out.type = npapi::NPVariantType_Object;
        out.value.objectValue = newValueObject(instance, std::move(members), list.size());
        break;
    }
    case pluginkit::VariantKind::Map: {
        Members members(value.asMap().begin(), value.asMap().end());
        const std::size_t count = members.size();
        out.type = npapi::NPVariantType_Object;
        out.value.objectValue = newValueObject(instance, std::move(members), count);
        break;
    }
    case pluginkit::VariantKind::Object: {
        const auto& object = value.asObject();
        // The page gets its own object back, not a copy, so identity and methods are kept. The
        // added reference is the one the caller releases.
        if (const auto* page = dynamic_cast<const PageObject*>(object.get())) {
            out.type = npapi::NPVariantType_Object;
            out.value.objectValue = browser().retainobject(page->object());
        } else if (object) {
            // Another kit object goes out as a snapshot: its properties are read now, and its
            // methods are not callable through the result.
            Members members;
            for (const std::string& name : object->getMemberNames())
                members.emplace_back(name, object->GetProperty(name));
            const std::size_t count = members.size();
            out.type = npapi::NPVariantType_Object;
            out.value.objectValue = newValueObject(instance, std::move(members), count);
        } else {
            out.type = npapi::NPVariantType_Null;
        }
        break;
    }
    }
}

} // namespace plugin::npapi_side
