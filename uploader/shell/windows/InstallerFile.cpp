/*
 * Decides whether an installer may be fetched from an address, makes a plain file name out of a
 * foreign one and stores the bytes. save() does not clean its name, so the result of
 * cleanFileName() is what belongs there, and an empty result is refused.
 */
#include "shell/windows/InstallerFile.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace installerfile {

namespace {

constexpr int maxNameLength = 100;

// Plain ASCII only: an accented letter or a path separator is not kept.
bool isKeptChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.' ||
           u == u'-' || u == u'_' || u == u'+' || u == u'(' || u == u')' || u == u' ';
}

} // namespace

std::optional<QString> refuseAddress(const QString& address, const QString& serviceAddress) {
    // Strict mode rejects a malformed address instead of repairing it.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("The update address is not a valid address.");
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("The update address does not use https.");
    if (!url.userInfo().isEmpty())
        return QStringLiteral("The update address carries user information.");
    const QUrl service(serviceAddress, QUrl::StrictMode);
    // Without a host in the service address there is nothing to compare with, so every address is
    // refused.
    if (service.host().isEmpty() || url.host().compare(service.host(), Qt::CaseInsensitive) != 0)
        return QStringLiteral("The update address is not on the service's host.");
    return std::nullopt;
}

QString cleanFileName(const QString& name) {
    // Decoded before filtering, so an encoded separator is caught as well: "a%2Fb.exe" becomes
    // "a/b.exe" and then "a_b.exe".
    const QString decoded = QUrl::fromPercentEncoding(name.toUtf8());
    QString cleaned;
    for (const QChar c : decoded)
        cleaned += isKeptChar(c) ? c : QChar(u'_');
    // For "../x" the filter gives ".._x", and this leaves "_x".
    qsizetype start = 0;
    while (start < cleaned.size() && (cleaned[start] == u'.' || cleaned[start] == u' '))
        ++start;
    // Trimmed after the cut, because cutting at 100 can leave a blank at the end.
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
    const QFileInfo existing(path);
    // The link is asked about separately, since exists() follows it and is false when its
    // destination is gone.
    if ((existing.exists() || existing.isSymLink()) &&
        (existing.isSymLink() || !existing.isFile() || !QFile::remove(path))) {
        error = QStringLiteral("Something that is not the earlier download is in the way: ") + path;
        return std::nullopt;
    }
    // A new file only, never through a link; exactly its owner's whatever the umask left.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile file(path);
    // NewOnly fails if something has taken the name since the removal above.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly)) {
        error = path + QStringLiteral(": ") + file.errorString();
        return std::nullopt;
    }
    // Flushing brings out write errors while they can still be reported; a full disk may not show
    // before that.
    bool saved = file.write(data) == data.size() && file.setPermissions(ownerOnly) && file.flush();
    file.close();
    saved = saved && file.error() == QFileDevice::NoError;
    if (!saved) {
        error = path + QStringLiteral(": ") + file.errorString();
        // Leaves no partial installer behind.
        file.remove();
        return std::nullopt;
    }
    return path;
}

} // namespace installerfile
