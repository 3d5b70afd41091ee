/*
 * Visits folders down to a fixed depth rather than whole trees, and leaves it to
 * removeAbandonedPartFiles which files in each of them go.
 */
#include "files/BackupPartSweep.h"

#include "files/PartFile.h"
#include "shell/common/TCommon.h"

#include <QDir>

namespace {

// A folder that does not exist gives an empty list, so the loops over it do nothing.
QStringList subfolders(const QString& folder) {
    QStringList paths;
    const QDir dir(folder);
    // Links are left out so that the walk does not follow them out of the program's folder.
    for (const QString& name :
         dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden))
        paths << dir.filePath(name);
    return paths;
}

void sweep(const QString& folder) {
    removeAbandonedPartFiles(folder.toStdString());
}

} // namespace

void removeAbandonedParts(const QStringList& otherFolders) {
    // The multi-device offline save writes into the files root itself by default.
    const QString root = common().getFilesRootDir();
    sweep(root);
    const QString programFolder = root + u'/' + TCommon::getApplicationName();
    sweep(programFolder);
    for (const QString& userFolder : subfolders(programFolder)) {
        sweep(userFolder);
        for (const QString& folder : subfolders(userFolder))
            sweep(folder);
    }
    for (const QString& folder : otherFolders) {
        if (!folder.isEmpty())
            sweep(folder);
    }
}
