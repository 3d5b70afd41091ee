#include "program/mainwindow/FirstRun.h"

#include "platform/core/InstallManifest.h"
#include "platform/core/ProgramFolders.h"
#include "shell/options/OptionsDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <exception>
#include <stdlib.h>

namespace {

bool existsOrDangles(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

FirstRunResult prepareFirstRun(const InstallManifest& manifest, const QString& manifestFile,
                               const QString& dataDir, const QString& databaseFile) {
    if (existsOrDangles(dataDir))
        return FirstRunResult::NotFirstRun;
    const QString stateRoot = QFileInfo(dataDir).absolutePath();
    if (!programfolders::createFolder(stateRoot))
        return FirstRunResult::FolderNotWritable;
    if (!existsOrDangles(manifestFile) && !manifest.write(manifestFile))
        return FirstRunResult::FolderNotWritable;

    // mkdtemp makes the folder 0700, as the data folder must be.
    QByteArray staging = QFile::encodeName(stateRoot + QStringLiteral("/.Data-XXXXXX"));
    if (::mkdtemp(staging.data()) == nullptr)
        return FirstRunResult::FolderNotWritable;
    const QString stagingDir = QFile::decodeName(staging);
    try {
        createOptionsDatabase(stagingDir + u'/' + QDir(dataDir).relativeFilePath(databaseFile));
    } catch (const std::exception&) {
        QDir(stagingDir).removeRecursively();
        return FirstRunResult::DatabaseNotCreated;
    }
    if (std::rename(staging.constData(), QFile::encodeName(dataDir).constData()) != 0) {
        QDir(stagingDir).removeRecursively();
        // Another copy of the program put its data folder in place first.
        return existsOrDangles(dataDir) ? FirstRunResult::NotFirstRun : FirstRunResult::FolderNotWritable;
    }
    return FirstRunResult::Prepared;
}
