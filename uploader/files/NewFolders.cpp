/*
 * Creates a folder with its missing parents, flushing the folder that holds each new name before
 * going one level deeper.
 */
#include "files/NewFolders.h"

#include "files/PartFileSteps.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

bool makeFoldersOnDisk(const QString& folder) {
    QStringList missing;
    for (QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); !QFileInfo(path).isDir();) {
        // Prepending puts the outermost folder first, since mkdir makes one level only.
        missing.prepend(path);
        const QString parent = QFileInfo(path).path();
        // A root is its own parent; without this stop a missing root would loop forever.
        if (parent == path)
            return false;
        path = parent;
    }
    for (const QString& path : std::as_const(missing)) {
        // Another writer may make it meanwhile; its name is flushed all the same.
        if (!QDir().mkdir(path) && !QFileInfo(path).isDir())
            return false;
        if (!partFileSteps().flushFolder(QFileInfo(path).path().toStdString()))
            return false;
    }
    return true;
}
