#pragma once

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <string>

// minizip's archives opened by a UTF-8 path on both systems, through folderfiles::openStream,
// never through the C library's 8-bit names (on Windows the ANSI code page with best fit).
namespace ziparchivefiles {

// A new archive at the path; null on failure.
zipFile createArchive(const std::string& path);
// An existing archive for reading; null on failure.
unzFile openArchive(const std::string& path);

} // namespace ziparchivefiles
