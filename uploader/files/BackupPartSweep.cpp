#include "files/BackupPartSweep.h"

#include "files/PartFile.h"
#include "shell/common/TCommon.h"

#include <QDir>
#include <QFile>

namespace {

QStringList subfolders(const QString& folder) {
    QStringList paths;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden))
        paths << dir.filePath(name);
    return paths;
}

void sweep(const QString& folder) {
    removeAbandonedPartFiles(QFile::encodeName(folder).toStdString());
}

} // namespace

void removeAbandonedBackupParts() {
    const QString programFolder = common().getFilesRootDir() + u'/' + TCommon::getApplicationName();
    for (const QString& userFolder : subfolders(programFolder)) {
        sweep(userFolder);
        for (const QString& folder : subfolders(userFolder))
            sweep(folder);
    }
}
