#pragma once

#include <QStringList>

// Removes the parts of archives and files that a hard stop left half-written in the folders the
// program writes to: the files root folder, the program's folder in it, each user's folder and the
// folders in it, and the other folders given (a folder saved into before). Parts still being
// written stay.
void removeAbandonedParts(const QStringList& otherFolders = {});
