#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// The registry entries that register the plug-in as an ActiveX control and an NPAPI plug-in for
// the current user, with the library's path filled in. Kept apart from the Win32 calls that
// apply them, so that the table itself is plain data.
namespace plugin::registration {

enum class Hive {
    UserClasses, // the class root of the current user (HKEY_CURRENT_USER\Software\Classes)
    CurrentUser,
};

// What unregistering does with a key.
enum class OnUnregister {
    Remove, // the key and everything below it
    Keep,   // a parent that other registrations share
};

struct Value {
    std::string name; // empty: the key's default value
    std::variant<std::string, std::uint32_t> data;
};

struct Key {
    Hive hive;
    std::string path;
    // Deleted with its subtree before it is written, so nothing stale stays below it.
    bool replacedWhole = false;
    OnUnregister onUnregister = OnUnregister::Remove;
    std::vector<Value> values;
};

// Parents first; unregistering walks the list backwards.
std::vector<Key> registrationKeys(const std::string& libraryPath);

} // namespace plugin::registration
