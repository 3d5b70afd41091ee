/*
 * Prepares a user's state folder, then the manifest, then the data folder with its database, and
 * returns how far that got. The data folder comes last because its presence marks the work as
 * done: after an earlier failure the next start tries again.
 */
#include "program/mainwindow/FirstRun.h"

#include "platform/core/InstallManifest.h"
#include "platform/core/ProgramFolders.h"
#include "shell/options/OptionsDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <exception>

namespace {

// exists() follows links, so a link whose target is gone needs the second test; it counts as
// present and is left alone.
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

    // The folder is made 0700 on Linux, as the data folder must be.
    QTemporaryDir staging(stateRoot + QStringLiteral("/.Data-XXXXXX"));
    if (!staging.isValid())
        return FirstRunResult::FolderNotWritable;
    // The folder is to live on under its final name, so each failure from here on must remove it
    // explicitly.
    staging.setAutoRemove(false);
    const QString stagingDir = staging.path();
    try {
        // The path inside dataDir is kept: dataDir/a.ib is created as a.ib in the staging folder.
        createOptionsDatabase(stagingDir + u'/' + QDir(dataDir).relativeFilePath(databaseFile));
    } catch (const std::exception&) {
        QDir(stagingDir).removeRecursively();
        return FirstRunResult::DatabaseNotCreated;
    }
    if (!QDir().rename(stagingDir, dataDir)) {
        QDir(stagingDir).removeRecursively();
        // Another copy of the program put its data folder in place first.
        return existsOrDangles(dataDir) ? FirstRunResult::NotFirstRun : FirstRunResult::FolderNotWritable;
    }
    return FirstRunResult::Prepared;
}
