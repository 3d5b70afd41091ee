/*
 * Works out the Linux folders from the environment and /proc on each call, creating nothing. For
 * HOME, XDG_DATA_HOME and ZEREDIRA_HOME an empty variable counts as unset.
 */
#include "platform/core/ProgramFolders.h"

#include <QDir>
#include <QFileInfo>

namespace programfolders {

namespace {

QString homeDir() {
    const QString home = qEnvironmentVariable("HOME");
    return home.isEmpty() ? QDir::homePath() : home;
}

} // namespace

QString programDir() {
    // The link must be followed first: the folder of the link itself would be /proc/self, while a
    // target /opt/z/uploader gives /opt/z.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return withoutTrailingSeparator(QFileInfo(exe.symLinkTarget()).absolutePath());
}

QString stateRoot() {
    const QString home = qEnvironmentVariable("ZEREDIRA_HOME");
    if (!home.isEmpty())
        return withoutTrailingSeparator(home);
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = homeDir() + "/.local/share";
    return withoutTrailingSeparator(base) + "/havelmoor-zeredira";
}

QString defaultFilesRoot() {
    return withoutTrailingSeparator(homeDir()) + "/Havelmoor Files";
}

QStringList detail::temporaryBases() {
    return {qEnvironmentVariable("TMPDIR"), QStringLiteral("/tmp")};
}

} // namespace programfolders
