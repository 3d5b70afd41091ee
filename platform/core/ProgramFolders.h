#pragma once

#include <QString>

// Where the program and its files live. Paths never end in a separator.
namespace programfolders {

// The folder of the running program file (/proc/self/exe).
QString programDir();

// The program's writable state: $ZEREDIRA_HOME when set, else
// ${XDG_DATA_HOME:-$HOME/.local/share}/havelmoor-zeredira.
QString stateRoot();

// <state root>/Data: the options database and the single-instance lock.
QString dataDir();

// $HOME/Havelmoor Files: the personal files root when no option names one.
QString defaultFilesRoot();

// A private folder (mode 0700, from mkdtemp under $TMPDIR or /tmp) made on first use and removed
// with its contents at exit. Empty when none can be made.
QString runTempDir();

// Creates the folder with all missing parents. On failure error (when given) says which path is
// in the way, for instance a file standing where a folder should be.
bool createFolder(const QString& path, QString* error = nullptr);

// The path without trailing separators (the root "/" stays).
QString withoutTrailingSeparator(const QString& path);

} // namespace programfolders
