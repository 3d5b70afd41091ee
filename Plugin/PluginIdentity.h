#pragma once

// What makes this library this plug-in: the values browsers and registrations know it by.
namespace plugin::identity {

inline constexpr const char* kMimeType = "application/x-havelmooruploaderplugin";
inline constexpr const char* kPluginName = "Havelmoor Zeredira Plugin";
inline constexpr const char* kPluginDescription = "Havelmoor Zeredira Plugin";
// Type, file extensions (none) and description; each entry ends with a semicolon.
inline constexpr const char* kMimeDescription =
    "application/x-havelmooruploaderplugin::Havelmoor Zeredira Plugin;";
inline constexpr const char* kVersion = "1.2.4.0";

inline constexpr const char* kCompanyName = "Havelmoor Technologies";
inline constexpr const char* kInternalName = "npHavelmoorUploaderPlugin";
inline constexpr const char* kProgId = "HavelmoorTechnologies.HavelmoorUploaderPlugin.1";
inline constexpr const char* kVersionIndependentProgId = "HavelmoorTechnologies.HavelmoorUploaderPlugin";
inline constexpr const char* kMozillaPluginId = "havelmoor.example/HavelmoorZerediraPlugin";
// Name-based UUIDs, fixed from release to release.
inline constexpr const char* kControlClassId = "d3b8686f-1a5d-5144-b87d-32dd0b73aa13";
inline constexpr const char* kScriptObjectClassId = "0fc33bb2-66b8-5795-959b-4088586a9907";
inline constexpr const char* kTypeLibraryId = "0073a192-db20-5ad4-87ae-dbe9e07d24e1";
// The COM module's application identifier and the name the registry shows for it.
inline constexpr const char* kComModuleAppId = "8ef12bec-8b1c-5bb1-8343-b87f9f016803";
inline constexpr const char* kComModuleName = "FireBreathWin";
// The library's file name on Windows.
inline constexpr const char* kLibraryFileName = "npHavelmoorUploaderPlugin.dll";

// The description text of the scriptable object.
inline constexpr const char* kScriptObjectDescription = "<JSAPI-Auto Javascript Object>";

} // namespace plugin::identity
