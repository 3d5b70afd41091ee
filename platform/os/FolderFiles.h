#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

// Files and folders reached through an open folder, never through a link, so that an archive's
// entry cannot be written outside the folder it is extracted into. Paths and names are UTF-8 on
// both systems (QString::toStdString, never QFile::encodeName): Linux takes the bytes as they
// are; Windows takes them as UTF-16, never through a code page, and refuses a text that is not
// UTF-8. Files and folders are int descriptors on both systems (close them with
// lockedfiles::close), never inherited by child processes.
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

enum class StreamMode {
    Read,      // an existing regular file, opened as openForReading opens it
    ReadWrite, // an existing file, from its start
    Create,    // a new or emptied file, written
};
// The file as a binary C stream; null on failure.
std::FILE* openStream(const std::string& path, StreamMode mode);

// The names in the folder, "." and ".." left out; none when it cannot be read.
std::optional<std::vector<std::string>> namesIn(const std::string& folder);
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

} // namespace folderfiles
