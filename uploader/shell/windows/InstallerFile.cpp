#include "shell/windows/InstallerFile.h"

#include <QFile>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace installerfile {

namespace {

constexpr int maxNameLength = 100;

bool isKeptChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.' ||
           u == u'-' || u == u'_' || u == u'+' || u == u'(' || u == u')' || u == u' ';
}

QString systemError(const QString& what) {
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

std::optional<QString> refuseAddress(const QString& address, const QString& serviceAddress) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("The update address is not a valid address.");
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("The update address does not use https.");
    if (!url.userInfo().isEmpty())
        return QStringLiteral("The update address carries user information.");
    const QUrl service(serviceAddress, QUrl::StrictMode);
    if (service.host().isEmpty() || url.host().compare(service.host(), Qt::CaseInsensitive) != 0)
        return QStringLiteral("The update address is not on the service's host.");
    return std::nullopt;
}

QString cleanFileName(const QString& name) {
    const QString decoded = QUrl::fromPercentEncoding(name.toUtf8());
    QString cleaned;
    for (const QChar c : decoded)
        cleaned += isKeptChar(c) ? c : QChar(u'_');
    qsizetype start = 0;
    while (start < cleaned.size() && (cleaned[start] == u'.' || cleaned[start] == u' '))
        ++start;
    cleaned = cleaned.mid(start, maxNameLength).trimmed();
    return cleaned;
}

std::optional<QString> save(const QString& folder, const QString& name, const QByteArray& data,
                            QString& error) {
    if (folder.isEmpty() || name.isEmpty() || name.contains(u'/')) {
        error = QStringLiteral("No private folder or file name for the installer.");
        return std::nullopt;
    }
    const QString path = folder + u'/' + name;
    const QByteArray file = QFile::encodeName(path);
    struct stat existing {};
    if (::lstat(file.constData(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode) || ::unlink(file.constData()) != 0) {
            error = QStringLiteral("Something that is not the earlier download is in the way: ") + path;
            return std::nullopt;
        }
    }
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = systemError(path);
        return std::nullopt;
    }
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, static_cast<size_t>(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = systemError(path);
            ::close(fd);
            ::unlink(file.constData());
            return std::nullopt;
        }
        written += n;
    }
    // Exactly 0600 whatever the umask left.
    const bool modeSet = ::fchmod(fd, 0600) == 0;
    if (!modeSet || ::close(fd) != 0) {
        if (!modeSet)
            ::close(fd);
        error = systemError(path);
        ::unlink(file.constData());
        return std::nullopt;
    }
    return path;
}

} // namespace installerfile
