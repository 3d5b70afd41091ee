/*
 * Stores the install folder and version in an INI file and reads them back. Both directions share
 * the two keys below, and read accepts only a file with both values filled.
 */
#include "platform/core/InstallManifest.h"

#include "platform/core/ProgramFolders.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {
const QString installDirectoryKey = QStringLiteral("InstallDirectory");
const QString versionKey = QStringLiteral("Version");
} // namespace

QString InstallManifest::defaultPath() {
    const QString overridden = qEnvironmentVariable("ZEREDIRA_MANIFEST");
    return overridden.isEmpty() ? programfolders::stateRoot() + "/install.ini" : overridden;
}

std::optional<InstallManifest> InstallManifest::read(const QString& path) {
    QFile file(path);
    // Checked by hand because QSettings treats a missing file as empty settings and reports no
    // error.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    file.close();
    const QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return std::nullopt;
    InstallManifest manifest{settings.value(installDirectoryKey).toString(),
                             settings.value(versionKey).toString()};
    if (manifest.installDirectory.isEmpty() || manifest.version.isEmpty())
        return std::nullopt;
    return manifest;
}

bool InstallManifest::write(const QString& path) const {
    // The folder must exist before QSettings can write into it.
    if (!programfolders::createFolder(QFileInfo(path).absolutePath()))
        return false;
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(installDirectoryKey, installDirectory);
    settings.setValue(versionKey, version);
    // setValue only changes memory; sync writes the file, so the status below covers the write.
    settings.sync();
    return settings.status() == QSettings::NoError;
}
