#pragma once

#include <cstdint>
#include <string>

// Files that a writer holds locked while it writes them, so that another process can tell a file
// still being written from one a killed writer left. Paths are UTF-8 on both systems, as
// folderfiles has them (Windows takes them as UTF-16); a file is an int descriptor on both
// systems, never inherited by child processes. On Windows the lock covers a byte far past any
// data, so writes through other descriptors of the same file are not refused, and the files are
// shared for reading, writing and deleting, as on Linux.
namespace lockedfiles {

// Creates the file, which must not exist yet; -1 when it exists or cannot be made.
int createNew(const std::string& path);

// A number other processes cannot guess, for a new file's name; never fails.
std::uint32_t unguessableNumber() noexcept;

// Opens an existing regular file for reading without following a link and without waiting;
// -1 when it is missing, a link or not a regular file.
int openRegular(const std::string& path);

// Opens an existing file for writing (from its start, without truncating it); -1 on failure.
int openForWriting(const std::string& path);

enum class Wait { UntilFree, Never };

// Takes the exclusive lock on the file; false when it is held elsewhere (Wait::Never) or failed.
bool lock(int file, Wait wait);

// Whether the path still names the open file (not a link, not a file made anew under the name).
bool stillNamed(int file, const std::string& path);

// Writes the bytes in full; false on failure.
bool writeAll(int file, const char* bytes, std::size_t size);

// Starts writing the file's data to the disk without waiting for it (on Windows nothing), so that
// a later flushData() has little left to wait for.
void startWriteBack(int file);
// Waits until the file's data (and its size) are on the disk; false on failure.
bool flushData(int file);

// False when the system reports a failure.
bool close(int file);
bool remove(const std::string& path);
enum class Move { Done, NameTaken, Failed };
// Moves the file to the target's name only when no file has that name: a file there stays as it
// was (NameTaken), so that the name is claimed at once against every other writer. On Windows the
// call returns once the move is on the disk.
Move moveToNewName(const std::string& from, const std::string& to);
// Waits until the folder's entries (a name a moveToNewName() just put there, a folder just made
// in it) are on the disk. On Windows moveToNewName() has done so already and this does nothing.
bool flushFolder(const std::string& folder);

} // namespace lockedfiles
