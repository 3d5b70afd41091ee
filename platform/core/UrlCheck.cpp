/*
 * Parses strictly, so malformed text fails, then needs a host, which "mailto:name" lacks, and a
 * web scheme.
 */
#include "platform/core/UrlCheck.h"

#include <QUrl>

namespace urlcheck {

bool isValidUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace urlcheck
