/*
 * Restricts folders and files to their owner through POSIX mode bits, throwing with the path when
 * a step fails. A folder is created, inspected and only then changed.
 */
#include "platform/core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>

namespace privatefiles {

namespace {

[[noreturn]] void failWithSystemError(const std::string& what, const QString& path) {
    throw std::runtime_error(what + " " + path.toStdString() + ": " + std::strerror(errno));
}

} // namespace

void preparePrivateFolder(const QString& folder) {
    if (!QDir().mkpath(folder))
        throw std::runtime_error("Cannot create the folder " + folder.toStdString());
    const QByteArray name = QFile::encodeName(folder);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        failWithSystemError("Cannot inspect the folder", folder);
    if (!S_ISDIR(info.st_mode))
        throw std::runtime_error("Not a folder: " + folder.toStdString());
    // Must precede the chmod: mode 0700 would clear the sticky bit and shut other users out of a
    // shared folder.
    if ((info.st_mode & S_ISVTX) != 0)
        throw std::runtime_error("The options database needs a folder of its own, not the shared folder " +
                                 folder.toStdString());
    if (::chmod(name.constData(), 0700) != 0)
        failWithSystemError("Cannot restrict the folder", folder);
}

void restrictFileToOwner(const QString& file) {
    // 0600 lets the owner read and write; the file must already exist.
    if (::chmod(QFile::encodeName(file).constData(), 0600) != 0)
        failWithSystemError("Cannot restrict the file", file);
}

} // namespace privatefiles
