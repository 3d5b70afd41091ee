#pragma once

#include "shell/options/SqlConnection.h"

#include <QString>

// Creates a new options database at path with an empty options table, on a connection of the
// platform's options engine or the one given. The file is its owner's only and lives in a folder
// of its own (on Linux 0600 in 0700: a missing folder is created, an existing one is restricted; a
// shared folder such as /tmp is refused). Never replaces an existing file. Throws
// std::runtime_error with a clear message on failure and then leaves no half-made file behind.
void createOptionsDatabase(const QString& path);
void createOptionsDatabase(const QString& path, sqldb::Connection& connection);
