#pragma once

#include <QString>

// Folders and files that only their owner may read.
namespace privatefiles {

// Makes the folder with its missing parents and keeps it to its owner. On Linux its mode becomes
// 0700 and a shared folder (sticky bit, like /tmp) is refused; on Windows the user's own profile
// folders already are private. Throws std::runtime_error naming the folder.
void preparePrivateFolder(const QString& folder);

// Keeps the file to its owner (mode 0600 on Linux). Throws std::runtime_error naming the file.
void restrictFileToOwner(const QString& file);

} // namespace privatefiles
