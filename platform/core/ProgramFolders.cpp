/*
 * Works out the program's folders and creates them on request. The temporary folder is made on the
 * first call of runTempDir, shared by later calls and removed when the process ends normally.
 */
#include "platform/core/ProgramFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace programfolders {

namespace {

// The per-run folder; removed by the process that made it (never by a forked child).
class RunTempFolder {
public:
    RunTempFolder() {
        for (const QString& base : detail::temporaryBases()) {
            if (base.isEmpty())
                continue;
            // The first base where a folder can be made wins; if none works, path_ stays empty.
            QTemporaryDir folder(withoutTrailingSeparator(base) + "/havelmoor-zeredira-XXXXXX");
            if (folder.isValid()) {
                // Otherwise the folder would vanish with this local object at the end of the loop
                // body.
                folder.setAutoRemove(false);
                path_ = folder.path();
                owner_ = QCoreApplication::applicationPid();
                return;
            }
        }
    }
    ~RunTempFolder() {
        // A forked child inherits this object, but its process id differs from owner_.
        if (!path_.isEmpty() && owner_ == QCoreApplication::applicationPid())
            QDir(path_).removeRecursively();
    }
    RunTempFolder(const RunTempFolder&) = delete;
    RunTempFolder& operator=(const RunTempFolder&) = delete;

    const QString& path() const { return path_; }

private:
    QString path_;
    qint64 owner_ = 0;
};

} // namespace

QString withoutTrailingSeparator(const QString& path) {
    QString result = path;
    // The size test keeps the root "/" intact.
    while (result.size() > 1 && result.endsWith(u'/'))
        result.chop(1);
    return result;
}

QString dataDir() {
    return stateRoot() + "/Data";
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
    // Climbs to the nearest existing ancestor: for /a/b/c with only /a present it stops at /a. The
    // error can then name the file that blocks the path.
    while (!existing.exists() && !existing.isRoot() && existing.filePath() != existing.path())
        existing = QFileInfo(existing.path());
    if (existing.exists() && !existing.isDir())
        return fail(QStringLiteral("%1 is not a folder.").arg(existing.filePath()));
    if (!QDir().mkpath(path))
        return fail(QStringLiteral("The folder %1 cannot be created.").arg(path));
    return true;
}

} // namespace programfolders
