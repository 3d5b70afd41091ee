// The words for a failed service call in each interface language.
#include "webservice/failuretext/ServiceFailureText.h"

#include "shell/texts/TLocalizationHandler.h"

#include <gtest/gtest.h>

namespace {

// Both tests below loop over these slots, so a further language is covered only once its slot
// stands here.
const int languageSlots[] = {TLocalizationHandler::finnishSlot, TLocalizationHandler::englishSlot,
                             TLocalizationHandler::swedishSlot};

// Every failure made here carries the same host and port, so the tests can look for one fixed
// text, service.example:8443, whatever the kind.
ServiceFailure failure(ServiceFailureKind kind, CertificateProblem certificate = CertificateProblem::None) {
    ServiceFailure made;
    made.kind = kind;
    made.certificate = certificate;
    made.host = QStringLiteral("service.example");
    made.port = 8443;
    return made;
}

class ServiceFailureText : public ::testing::Test {
protected:
    // The handler outlives a single test, so the language a test chose last would otherwise stay
    // in force for the tests that run after it.
    void TearDown() override { localizationHandler().setLanguage(TLocalizationHandler::englishSlot); }
};

// Every cause has a sentence of its own in every language, naming the host where it has one.
TEST_F(ServiceFailureText, EachCauseHasItsOwnSentenceInEveryLanguage) {
    struct Row {
        const char* name;
        ServiceFailure failure;
        bool namesHost;
    };
    // CertificateNotTrusted with CertificateProblem::None has no row: it shares the sentence of
    // Other and would fail the check for distinct sentences.
    const Row rows[] = {
        {"refused", failure(ServiceFailureKind::ConnectionRefused), true},
        {"host not found", failure(ServiceFailureKind::HostNotFound), true},
        {"time-out", failure(ServiceFailureKind::TimedOut), true},
        {"connection lost", failure(ServiceFailureKind::ConnectionLost), true},
        {"plain http", failure(ServiceFailureKind::PlainHttpRefused), true},
        {"invalid address", failure(ServiceFailureKind::InvalidAddress), false},
        {"unknown issuer",
         failure(ServiceFailureKind::CertificateNotTrusted, CertificateProblem::UnknownIssuer), true},
        {"expired", failure(ServiceFailureKind::CertificateNotTrusted, CertificateProblem::Expired), true},
        {"wrong host", failure(ServiceFailureKind::CertificateNotTrusted, CertificateProblem::WrongHost),
         true},
        {"other certificate problem",
         failure(ServiceFailureKind::CertificateNotTrusted, CertificateProblem::Other), true},
        {"tls", failure(ServiceFailureKind::TlsFailed), true},
        {"service fault", failure(ServiceFailureKind::ServiceFault), false},
        {"proxy credentials refused", failure(ServiceFailureKind::ProxyCredentialsRefused), true},
    };
    for (const int slot : languageSlots) {
        localizationHandler().setLanguage(slot);
        const QString message = localizedText("form_main_message_web_service_error");
        // Starts empty for each language, so sentences are compared within one language only.
        QStringList seen;
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << row.name << " in slot " << slot);
            const QString cause = serviceFailureCauseText(row.failure);
            EXPECT_FALSE(cause.isEmpty());
            // A placeholder left in the text would mean that the host was never filled in.
            EXPECT_FALSE(cause.contains(QStringLiteral("%s")));
            // Comparing the two truth values checks both directions: a sentence that should name
            // the host does, and one that should not, such as that of a service fault, does not.
            EXPECT_EQ(cause.contains(QStringLiteral("service.example:8443")), row.namesHost);
            EXPECT_FALSE(seen.contains(cause)) << "shares its sentence with another cause";
            seen << cause;
            EXPECT_EQ(webServiceErrorText(row.failure), message + u' ' + cause)
                << "the message stays first, the cause follows";
        }
    }
}

// A default-made failure has kind Unknown. Its message must equal the general one exactly, so even
// the joining space before the cause has to be absent.
TEST_F(ServiceFailureText, UnknownCauseLeavesTheMessageAlone) {
    for (const int slot : languageSlots) {
        localizationHandler().setLanguage(slot);
        EXPECT_EQ(serviceFailureCauseText(ServiceFailure()), QString());
        EXPECT_EQ(webServiceErrorText(ServiceFailure()),
                  localizedText("form_main_message_web_service_error"));
    }
}

} // namespace
