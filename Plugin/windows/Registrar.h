#pragma once

#include "Plugin/windows/RegistryEntries.h"

#include <windows.h>

// Writes and removes registration keys through the Win32 registry functions.
namespace plugin::registration {

// Writes every key and value; the first failure ends it with its result code.
HRESULT writeKeys(const std::vector<Key>& keys);
// Removes the keys marked for removal, last first; keys already gone are no failure.
HRESULT removeKeys(const std::vector<Key>& keys);

// Between UTF-8 texts and the UTF-16 texts of the Win32 interfaces.
std::wstring wideFromUtf8(const std::string& text);
std::string utf8FromWide(const std::wstring& text);

} // namespace plugin::registration
