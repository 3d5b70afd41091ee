#pragma once

#include <map>
#include <optional>
#include <string>

namespace pluginharness {

// Every entry of a zip archive by name with its bytes; nothing when it cannot be read.
std::optional<std::map<std::string, std::string>> readZip(const std::string& path);

// A whole file's bytes; nothing when it cannot be opened.
std::optional<std::string> readFile(const std::string& path);

} // namespace pluginharness
