#include "webservice/ServiceEndpoint.h"

#include "stdsoap2.h"

#include <QUrl>
#include <memory>

namespace {

ServiceEndpoint refused(const QString& reason) {
    ServiceEndpoint endpoint;
    endpoint.refusal = reason;
    return endpoint;
}

struct ContextDeleter {
    void operator()(struct soap* soap) const { soap_free(soap); }
};

// Whether the SOAP layer's own parser reads the address as this host, port and path, without
// user information. A scratch context: parsing into a proxy's context would make it think a
// kept-alive connection already goes to this host.
bool soapLayerReads(const std::string& address, const std::string& host, int port, const std::string& path) {
    const std::unique_ptr<struct soap, ContextDeleter> scratch(soap_new());
    if (!scratch)
        return false;
    soap_set_endpoint(scratch.get(), address.c_str());
    return !scratch->userid && host == scratch->host && port == scratch->port && path == scratch->path;
}

} // namespace

ServiceEndpoint serviceEndpoint(const std::string& address) {
    const QString text = QString::fromStdString(address);
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return refused(QStringLiteral("\"%1\" is not an http or https address").arg(text));
    if (!url.userInfo().isEmpty())
        return refused(
            QStringLiteral("\"%1\" names a user before its host; a service address has none").arg(text));
    if (url.hasQuery() || url.hasFragment())
        return refused(
            QStringLiteral("\"%1\" has a query or a fragment; a service address has neither").arg(text));

    ServiceEndpoint endpoint;
    endpoint.scheme =
        scheme == QLatin1String("https") ? ServiceEndpoint::Scheme::Https : ServiceEndpoint::Scheme::Http;
    const QString host = url.host(QUrl::FullyEncoded);
    endpoint.host = host.toStdString();
    // An "@" may stand in a path; encoded, the SOAP layer cannot take it for the end of user information.
    QString path = url.path(QUrl::FullyEncoded).replace(QLatin1Char('@'), QLatin1String("%40"));
    if (path.isEmpty())
        path = QStringLiteral("/");
    QString rebuilt = scheme + QLatin1String("://") +
                      (host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host);
    if (url.port() != -1)
        rebuilt += QStringLiteral(":%1").arg(url.port());
    endpoint.address = (rebuilt + path).toStdString();
    const int port = url.port(endpoint.scheme == ServiceEndpoint::Scheme::Https ? 443 : 80);
    if (!soapLayerReads(endpoint.address, endpoint.host, port, path.toStdString()))
        return refused(QStringLiteral("\"%1\" could be read as another host than %2").arg(text, url.host()));
    return endpoint;
}
