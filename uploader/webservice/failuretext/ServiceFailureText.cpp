/*
 * Turns a classified service failure into localized text. The kind, and for an untrusted
 * certificate also its problem, picks a text id; the id is looked up in the current language, and
 * the failure's host and port are then filled in. The functions keep no state of their own, so a
 * text asked for after a language change comes out in the new language. A failure of unknown kind
 * has no id, which leaves an empty cause and the general message alone.
 */
#include "webservice/failuretext/ServiceFailureText.h"

#include "shell/common/TextWithValue.h"
#include "shell/texts/TLocalizationHandler.h"

namespace {

const char* certificateTextId(CertificateProblem problem) {
    switch (problem) {
    case CertificateProblem::UnknownIssuer:
        return "form_main_message_web_service_cause_certificate_issuer";
    case CertificateProblem::Expired:
        return "form_main_message_web_service_cause_certificate_expired";
    case CertificateProblem::WrongHost:
        return "form_main_message_web_service_cause_certificate_host";
    case CertificateProblem::None:
    // None ends here too, so an untrusted certificate still gets a sentence when its problem was
    // not determined.
    case CertificateProblem::Other:
        break;
    }
    return "form_main_message_web_service_cause_certificate_other";
}

const char* causeTextId(const ServiceFailure& failure) {
    switch (failure.kind) {
    case ServiceFailureKind::ConnectionRefused:
        return "form_main_message_web_service_cause_refused";
    case ServiceFailureKind::HostNotFound:
        return "form_main_message_web_service_cause_host_not_found";
    case ServiceFailureKind::TimedOut:
        return "form_main_message_web_service_cause_timeout";
    case ServiceFailureKind::ConnectionLost:
        return "form_main_message_web_service_cause_connection_lost";
    case ServiceFailureKind::PlainHttpRefused:
        return "form_main_message_web_service_cause_plain_http";
    case ServiceFailureKind::InvalidAddress:
        return "form_main_message_web_service_cause_invalid_address";
    case ServiceFailureKind::CertificateNotTrusted:
        return certificateTextId(failure.certificate);
    case ServiceFailureKind::TlsFailed:
        return "form_main_message_web_service_cause_tls";
    case ServiceFailureKind::ServiceFault:
        return "form_main_message_web_service_cause_service_fault";
    case ServiceFailureKind::ProxyCredentialsRefused:
        return "form_main_message_web_service_cause_proxy_credentials";
    case ServiceFailureKind::Unknown:
        break;
    }
    return nullptr;
}

} // namespace

QString serviceFailureCauseText(const ServiceFailure& failure) {
    const char* id = causeTextId(failure);
    // The host and port are passed for every cause, although the sentences for an invalid address
    // and for a service fault do not show them.
    return id ? textWithValue(localizedText(id), failure.hostAndPort()) : QString();
}

QString webServiceErrorText(const ServiceFailure& failure) {
    const QString message = localizedText("form_main_message_web_service_error");
    const QString cause = serviceFailureCauseText(failure);
    return cause.isEmpty() ? message : message + u' ' + cause;
}
