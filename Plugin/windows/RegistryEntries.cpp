/*
 * Builds the table of registry keys that describes the control to COM, Internet Explorer and NPAPI
 * browsers; it touches no registry itself. Each entry gives hive, path, whether the old key is
 * deleted before writing, what unregistering does, and the values. The order matters to whoever
 * applies the list: parents come before their subkeys, so clearing a parent does not erase entries
 * written earlier, and a backward pass removes subkeys first.
 */
#include "Plugin/windows/RegistryEntries.h"

#include "Plugin/PluginIdentity.h"

namespace plugin::registration {

namespace {

// COM writes class, application and type library identifiers in the registry with braces around
// them.
std::string braced(const char* uuid) {
    return std::string("{") + uuid + "}";
}

// The initial number of the control's use count for Internet Explorer.
constexpr std::uint32_t kInitialUseCount = 0;

} // namespace

// The library path is UTF-8 and goes into two places, the COM server entry and the NPAPI entry, so
// a moved library needs registering again.
std::vector<Key> registrationKeys(const std::string& libraryPath) {
    namespace id = plugin::identity;
    const std::string appId = braced(id::kComModuleAppId);
    const std::string classId = braced(id::kControlClassId);
    const std::string typeLibraryId = braced(id::kTypeLibraryId);
    const std::string name = id::kPluginName;
    // Prefix of the control's own subkeys. The key itself is replaced whole, which also drops
    // subkeys left from before that are no longer listed.
    const std::string classKey = "CLSID\\" + classId;
    const std::string ext = "Software\\Microsoft\\Windows\\CurrentVersion\\Ext\\";
    const std::string stats = ext + "Stats\\" + classId;
    const auto userClasses = Hive::UserClasses;
    const auto currentUser = Hive::CurrentUser;
    // For parents that other programs share, such as CLSID or AppID. Removal deletes a whole tree,
    // so marking one of these for removal would take the other programs' entries with it.
    const auto keep = OnUnregister::Keep;
    const auto remove = OnUnregister::Remove;

    // An entry with an empty value list still creates its key, and for some, such as Programmable
    // and Control, its presence is the whole information. An empty value name means the key's
    // default value.
    return {
        // The COM module's application identifier.
        {userClasses, "AppID", false, keep, {}},
        {userClasses, "AppID\\" + appId, false, remove, {{"", id::kComModuleName}}},
        {userClasses, std::string("AppID\\") + id::kLibraryFileName, false, remove, {{"AppID", appId}}},
        // The control's ProgIDs.
        {userClasses, id::kProgId, false, remove, {{"", name}}},
        {userClasses, std::string(id::kProgId) + "\\CLSID", false, remove, {{"", classId}}},
        {userClasses, id::kVersionIndependentProgId, false, remove, {{"", name}}},
        {userClasses, std::string(id::kVersionIndependentProgId) + "\\CLSID", false, remove, {{"", classId}}},
        {userClasses, std::string(id::kVersionIndependentProgId) + "\\CurVer", false, remove, {{"", id::kProgId}}},
        // The control's class.
        {userClasses, "CLSID", false, keep, {}},
        {userClasses, classKey, true, remove, {{"", name}, {"AppID", appId}}},
        {userClasses, classKey + "\\ProgID", false, remove, {{"", id::kProgId}}},
        {userClasses, classKey + "\\VersionIndependentProgID", false, remove, {{"", id::kVersionIndependentProgId}}},
        {userClasses, classKey + "\\Programmable", true, remove, {}},
        {userClasses, classKey + "\\InprocServer32", false, remove, {{"", libraryPath}, {"ThreadingModel", "Apartment"}}},
        {userClasses, classKey + "\\Control", true, remove, {}},
        {userClasses, classKey + "\\MiscStatus", false, remove, {{"", "0"}}},
        {userClasses, classKey + "\\MiscStatus\\1", false, remove, {{"", "131473"}}},
        {userClasses, classKey + "\\TypeLib", false, remove, {{"", typeLibraryId}}},
        {userClasses, classKey + "\\Version", false, remove, {{"", "1"}}},
        // The MIME type's entry in the MIME database.
        {userClasses, "MIME\\Database\\Content Type", false, keep, {}},
        {userClasses, std::string("MIME\\Database\\Content Type\\") + id::kMimeType, false, remove,
         {{"", name}, {"Extension", ""}, {"CLSID", classId}}},
        // Internet Explorer runs the control without asking, on every domain.
        {currentUser, ext + "PreApproved", false, keep, {}},
        {currentUser, ext + "PreApproved\\" + classId, true, remove, {}},
        {currentUser, ext + "Stats", false, keep, {}},
        {currentUser, stats, true, remove, {}},
        {currentUser, stats + "\\iexplore", false, remove, {{"Count", kInitialUseCount}}},
        {currentUser, stats + "\\iexplore\\AllowedDomains\\*", false, remove, {}},
        // NPAPI browsers find the library here.
        {currentUser, "Software\\MozillaPlugins", false, keep, {}},
        {currentUser, std::string("Software\\MozillaPlugins\\") + id::kMozillaPluginId, true, remove,
         {{"Path", libraryPath}}},
    };
}

} // namespace plugin::registration
