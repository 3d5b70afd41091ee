/*
 * Joins user name and password with a colon and encodes them for Basic proxy authorization.
 */
#include "webservice/ProxyAuthorization.h"

#include <QByteArray>

std::string basicProxyAuthorization(const std::string& user, const std::string& password) {
    if (user.empty() || password.empty())
        return {};
    // For example, "a" and "b" become "a:b" and then "Basic YTpi".
    const QByteArray credentials = QByteArray::fromStdString(user + ':' + password);
    return "Basic " + credentials.toBase64().toStdString();
}
