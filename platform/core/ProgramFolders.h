#pragma once

#include <QString>
#include <QStringList>

// Where the program and its files live. Paths never end in a separator.
namespace programfolders {

// The folder of the running program file (/proc/self/exe; on Windows the module's file name).
QString programDir();

// The program's writable state: $ZEREDIRA_HOME when set, else on Linux
// ${XDG_DATA_HOME:-$HOME/.local/share}/havelmoor-zeredira, on Windows the program folder.
QString stateRoot();

// <state root>/Data: the options database and the single-instance lock.
QString dataDir();

// The personal files root when no option names one: $HOME/Havelmoor Files on Linux, on Windows
// "Havelmoor Files" at the root of the program's drive.
QString defaultFilesRoot();

// A private folder (on Linux mode 0700 under $TMPDIR or /tmp; on Windows under the user's temp
// folder, else the program folder) made on first use and removed with its contents at exit. Empty
// when none can be made.
QString runTempDir();

// Creates the folder with all missing parents. On failure error (when given) says which path is
// in the way, for instance a file standing where a folder should be.
bool createFolder(const QString& path, QString* error = nullptr);

// The path without trailing separators (the root "/" stays).
QString withoutTrailingSeparator(const QString& path);

namespace detail {
// Where the per-run folder may be made, in order of preference.
QStringList temporaryBases();
} // namespace detail

} // namespace programfolders
