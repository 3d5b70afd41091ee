// The account service's operations of the facade.
#include "webservice/Conversions.h"
#include "webservice/WSApiInternals.h"

using Account = AccountServiceBindingProxy;

// *status is written only inside the lambda handed to exchange, so it must point to a live string
// and keeps its old text when the lambda does not run. The other operations here hand back their
// results the same way.
bool WSApi::isAccountValid(QString* status) {
    ns2__IsAccountValidRequest request;
    ns2__IsAccountValidResponse response;
    return exchange("isAccountValid", &Account::send_isAccountValid, request, response,
                    "ns2:isAccountValidResponse", Timeouts::Call,
                    [&] { *status = utf8ToUnicodeString(response.status); });
}

bool WSApi::checkVersion(const QString* clientProduct, const QString* clientVersion, QString* status,
                         QString* updateUrl) {
    ns2__CheckVersionRequest request;
    request.clientProduct = unicodeStringToUtf8(*clientProduct);
    request.clientVersion = unicodeStringToUtf8(*clientVersion);
    ns2__CheckVersionResponse response;
    return exchange("checkVersion", &Account::send_checkVersion, request, response,
                    "ns2:checkVersionResponse", Timeouts::Call, [&] {
                        *status = utf8ToUnicodeString(response.status);
                        // The update address is optional in the answer. When it is absent
                        // *updateUrl is left as it was, so a caller who reuses a string still
                        // finds its earlier text there.
                        if (response.updateUrl)
                            *updateUrl = utf8ToUnicodeString(*response.updateUrl);
                    });
}

bool WSApi::resendPassword(const QString* username, QString* result) {
    ns2__ResendPasswordRequest request;
    request.username = unicodeStringToUtf8(*username);
    ns2__ResendPasswordResponse response;
    return exchange("resendPassword", &Account::send_resendPassword, request, response,
                    "ns2:resendPasswordResponse", Timeouts::Call, [&] {
                        // Folds the answer into one word: no fault gives "Success", a typed fault
                        // gives its type, and a fault without a type gives "Fault". The return
                        // value is exchange's own, so a caller must read *result to learn about a
                        // fault in the answer.
                        if (!response.fault)
                            *result = QStringLiteral("Success");
                        else if (response.fault->type)
                            *result = utf8ToUnicodeString(*response.fault->type);
                        else
                            *result = QStringLiteral("Fault");
                    });
}

bool WSApi::getTimeZoneNames(int timeZoneOffset, std::vector<QString>* names) {
    ns2__GetTimeZoneNamesRequest request;
    // The request takes a pointer, so it borrows the by-value parameter, which lives until this
    // function returns; nothing is allocated or freed.
    request.timeZoneOffset = &timeZoneOffset;
    ns2__GetTimeZoneNamesResponse response;
    return exchange("getTimeZoneNames", &Account::send_getTimeZoneNames, request, response,
                    "ns2:getTimeZoneNamesResponse", Timeouts::Call, [&] {
                        // Names are appended without clearing the list, so entries already in it
                        // stay in front.
                        for (const std::string& name : response.timeZoneName)
                            names->push_back(utf8ToUnicodeString(name));
                    });
}
