#pragma once

#include <QString>

// The program's version block.
namespace versioninfo {

// FileVersion and ProductVersion (the build's version, "3.1.2.0"), ProductName, CompanyName,
// FileDescription, InternalName, OriginalFilename, LegalCopyright; any other key gives "".
QString value(const QString& key);

} // namespace versioninfo
