// TCommon's archive members, over the zip routines of this library.
#include "files/Zipper.h"
#include "shell/common/TCommon.h"

bool TCommon::unzipFile(const QString& archivePath, const QString& destinationDir) {
    return unzipArchive(archivePath.toStdString(), destinationDir.toStdString()) == 1;
}

bool TCommon::zipFile(const QString& filePath, const QString& archivePath) {
    const qsizetype slash = filePath.lastIndexOf(u'/');
    // A bare name has no slash and gets the current folder; "/a.txt" has its slash at 0, where
    // left(0) would give an empty folder, so the root is named.
    const QString folder = slash < 0    ? QStringLiteral(".")
                           : slash == 0 ? QStringLiteral("/")
                                        : filePath.left(slash);
    // With no slash, -1 + 1 is 0 and the whole path is kept.
    const QString bareName = filePath.mid(slash + 1);
    return zipSingleFile(folder.toStdString(), bareName.toStdString(), archivePath.toStdString()) == 1;
}
