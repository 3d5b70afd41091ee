#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

// Files and folders reached through an open folder, never through a link, so that an archive's
// entry cannot be written outside the folder it is extracted into. Paths and names are in the
// system's 8-bit form (QFile::encodeName: UTF-8 on Linux, the ANSI code page on Windows);
// files and folders are int descriptors on both systems (close them with lockedfiles::close),
// never inherited by child processes.
namespace folderfiles {

// -1 when the path is not a folder that can be opened.
int openFolder(const std::string& path);
// A second descriptor of the same open file or folder.
int duplicate(int file);
// Makes the folder in the open folder; true when it is made or already there.
bool makeFolderAt(int folder, const std::string& name);
// Opens the folder in the open folder; -1 when it is missing, a link or not a folder.
int openFolderAt(int folder, const std::string& name);
// Creates or empties the file in the open folder for writing; -1 when it is a link or fails.
int createFileAt(int folder, const std::string& name);
bool removeAt(int folder, const std::string& name);

// Opens an existing regular file (a link to one is followed) for reading without waiting; -1 when
// it is missing or not a regular file (a FIFO, a pipe, a device, a folder).
int openForReading(const std::string& path);
// The same as a binary C stream; null on failure.
std::FILE* openStreamForReading(const std::string& path);
// Bytes read, 0 at the end, -1 on failure.
std::int64_t read(int file, char* bytes, std::size_t size);

struct Facts {
    bool regular = false;
    std::uint64_t size = 0;
    std::time_t modified = 0;
};
std::optional<Facts> factsOf(int file);
std::optional<Facts> factsOf(const std::string& path);
bool setModified(int file, std::time_t seconds);

// Names inside zip archives are UTF-8. The archive's form of a name in the system's form, and
// the system's form of an archive's name: none when the system's form cannot hold one of its
// characters. Both keep the name as it is on Linux.
std::string archiveName(const std::string& systemName);
std::optional<std::string> systemName(std::string_view archiveName);

} // namespace folderfiles
