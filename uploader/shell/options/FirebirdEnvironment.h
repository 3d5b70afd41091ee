#pragma once

#include <string>

namespace firebird {

// Makes the embedded engine usable by an ordinary user before its first use: the engine keeps its
// lock files in FIREBIRD_LOCK (default /tmp/firebird, which belongs to whoever made it first).
// When FIREBIRD_LOCK is not set, it is pointed at lockFolderFor(XDG_RUNTIME_DIR, the program's
// state folder), a folder no other user can make first, so every process of this user opening the
// same database shares the same locks. Runs once per process; throws std::runtime_error when the
// folder is not this user's own with mode 0700.
void prepareEmbeddedEngine();

// The lock folder: "havelmoor-zeredira-firebird" in the user's runtime folder when that is an
// absolute path to a folder of this user with mode 0700, else "FirebirdLocks" in the state folder.
std::string lockFolderFor(const std::string& runtimeDir, const std::string& stateRoot);

// Makes the folder with mode 0700 when it is missing (its parents as well); throws
// std::runtime_error, naming the folder, unless it is then a folder, not a link, of this user with
// mode 0700.
void ensurePrivateFolder(const std::string& folder);

} // namespace firebird
