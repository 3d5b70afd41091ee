#include "platform/core/ProgramFolders.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>
#include <unistd.h>

namespace programfolders {

namespace {

QString homeDir() {
    const QString home = qEnvironmentVariable("HOME");
    return home.isEmpty() ? QDir::homePath() : home;
}

// The per-run folder; removed by the process that made it (never by a forked child).
class RunTempFolder {
public:
    RunTempFolder() {
        for (const QString& base : {qEnvironmentVariable("TMPDIR"), QStringLiteral("/tmp")}) {
            if (base.isEmpty())
                continue;
            QByteArray pattern =
                QFile::encodeName(withoutTrailingSeparator(base) + "/havelmoor-zeredira-XXXXXX");
            if (::mkdtemp(pattern.data())) {
                path_ = QFile::decodeName(pattern);
                owner_ = ::getpid();
                return;
            }
        }
    }
    ~RunTempFolder() {
        if (!path_.isEmpty() && owner_ == ::getpid())
            QDir(path_).removeRecursively();
    }
    RunTempFolder(const RunTempFolder&) = delete;
    RunTempFolder& operator=(const RunTempFolder&) = delete;

    const QString& path() const { return path_; }

private:
    QString path_;
    pid_t owner_ = 0;
};

} // namespace

QString withoutTrailingSeparator(const QString& path) {
    QString result = path;
    while (result.size() > 1 && result.endsWith(u'/'))
        result.chop(1);
    return result;
}

QString programDir() {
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

QString dataDir() {
    return stateRoot() + "/Data";
}

QString defaultFilesRoot() {
    return withoutTrailingSeparator(homeDir()) + "/Havelmoor Files";
}

QString runTempDir() {
    static const RunTempFolder folder;
    return folder.path();
}

bool createFolder(const QString& path, QString* error) {
    const auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("No folder was named."));
    // Find the deepest existing part of the path: it must be a folder.
    QFileInfo existing(QDir::cleanPath(QDir(path).absolutePath()));
    while (!existing.exists() && !existing.isRoot() && existing.filePath() != existing.path())
        existing = QFileInfo(existing.path());
    if (existing.exists() && !existing.isDir())
        return fail(QStringLiteral("%1 is not a folder.").arg(existing.filePath()));
    if (!QDir().mkpath(path))
        return fail(QStringLiteral("The folder %1 cannot be created.").arg(path));
    return true;
}

} // namespace programfolders
