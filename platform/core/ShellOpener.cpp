/*
 * Decides first, then opens: open() passes the desktop only what resolve() returned, so each
 * refusal rule belongs in resolve().
 */
#include "platform/core/ShellOpener.h"

#include "platform/core/UrlCheck.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace shellopener {

std::optional<QUrl> resolve(const QString& target) {
    if (urlcheck::isValidUrl(target))
        return QUrl(target, QUrl::StrictMode);
    // A file: address and a plain absolute path both end as a path; for other input it stays empty
    // and is refused below.
    const QUrl asUrl(target);
    QString path;
    if (asUrl.isLocalFile())
        path = asUrl.toLocalFile();
    else if (QDir::isAbsolutePath(target) && !target.startsWith(u':')) // not a Qt resource
        path = target;
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists())
        return std::nullopt;
    return QUrl::fromLocalFile(file.absoluteFilePath());
}

bool open(const QString& target) {
    const auto url = resolve(target);
    return url && QDesktopServices::openUrl(*url);
}

} // namespace shellopener
