#pragma once

#include <QString>

// Creates a new options database at path (a UTF-8 file path) with an empty options table. The file
// is readable by its owner only (0600) and lives in a folder of its own (0700): a missing folder is
// created, an existing one is restricted; a shared folder (sticky bit, like /tmp) is refused.
// Never replaces an existing file. Throws std::runtime_error with a clear message on failure and
// then leaves no half-made file behind.
void createOptionsDatabase(const QString& path);
