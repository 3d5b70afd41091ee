#pragma once

#include <QString>

// Single-recorder flows: where the offline save writes, from the path the save dialog gave.
namespace singleflows {

struct SaveTarget {
    QString folder;
    // The start of every file name: a plain name, never a path.
    QString prefix;
};

// The folder is the chosen path's folder; the prefix is what follows the last separator of
// either kind, so a name typed with "\" or "/" in it is reduced to its last part and no file can
// land outside the folder.
SaveTarget saveTarget(const QString& chosenPath);

// Whether the prefix makes file names that Windows keeps as they are (see filenames); an empty
// prefix does.
bool namesFilesAsTyped(const SaveTarget& target);

} // namespace singleflows
