// The real program binary against the loopback analysis service over HTTPS: it trusts the test's
// certificate authority through OpenSSL's SSL_CERT_FILE, and the test UI script types the
// credentials into the login dialog and reports the outcome and the main window on standard error.
#include "shell/options/DBApi.h"
#include "simulators/service/AnalysisService.h"
#include "testsupport/ProgramInstallation.h"
#include "testsupport/SampleAccounts.h"
#include "testsupport/TestCertificates.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

using testsupport::certificates;

// The sample accounts, asking no zone; the specialist's password is one no other output contains.
analysis::ServiceData accounts() {
    analysis::ServiceData data = testsupport::sampleServiceDataAskingNoZone();
    data.accounts[0].password = "demo-password";
    return data;
}

class ProgramLogin : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(certificates().valid());
        analysis::ServiceOptions options;
        options.certificateFile = certificates().serverPem();
        ASSERT_TRUE(service.start(options)) << service.error();
        DBApi options_;
        options_.open(installation.database());
        options_.setInt(QStringLiteral("ApplicationLanguage"), 1);
        options_.setInt(QStringLiteral("MeasurementUnits"), 0);
        options_.setString(QStringLiteral("NewServiceEndpointURL"),
                           QString::fromStdString(service.baseAddress("localhost")));
        options_.close();
    }

    // Runs the program with the scripted login and returns its standard error once the main
    // window has been reported; the program is then ended by a terminate signal.
    QString runWithLogin(const QString& credentials) {
        QProcess program;
        testsupport::ProgramInstallation::Environment environment =
            testsupport::ProgramInstallation::login(credentials);
        environment.emplace_back(QStringLiteral("SSL_CERT_FILE"),
                                 QString::fromStdString(certificates().caFile()));
        installation.prepare(program, environment);
        program.start();
        EXPECT_TRUE(program.waitForStarted());
        QByteArray errors;
        // The program is still running when it reports its main window: it is we who end it.
        EXPECT_TRUE(
            testsupport::ProgramInstallation::waitForError(program, QStringLiteral("Main window:"), errors))
            << "the program ended before showing its main window: " << errors.toStdString();
        program.terminate();
        EXPECT_TRUE(program.waitForFinished(60000));
        errors += program.readAllStandardError();
        EXPECT_EQ(program.exitCode(), 0) << errors.toStdString();
        return QString::fromUtf8(errors);
    }

    analysis::AnalysisService service{accounts()};
    testsupport::ProgramInstallation installation{QStringLiteral(UPLOADER_BINARY)};
};

TEST_F(ProgramLogin, ProfessionalAccountGetsTheFileUpload) {
    const QString errors = runWithLogin(QStringLiteral("demo:demo-password"));
    EXPECT_TRUE(errors.contains(QStringLiteral("Login: logged in"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("Main window: user \"demo\", upload file offered")))
        << errors.toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral("demo-password"))) << "the password is never written";
    EXPECT_FALSE(service.requests("getUserInfo").empty());
}

// Cancel on the login at start-up closes only the dialog: the main window stays and reports
// itself, and the program ends only when it is told to (here by the terminate signal, through the
// main window). Repeated, because a report had the program end on Cancel now and then: each run is
// a case of its own, so that the runs spread over the suite's parts.
class CancelledStartupLogin : public ProgramLogin, public ::testing::WithParamInterface<int> {};

TEST_P(CancelledStartupLogin, LeavesTheProgramRunning) {
    const QString errors = runWithLogin(QStringLiteral("cancel"));
    EXPECT_TRUE(errors.contains(QStringLiteral("Login: cancelled"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("Main window: user \"\", upload file not offered")))
        << errors.toStdString();
    EXPECT_TRUE(service.requests().empty()) << "nothing was sent";
}

INSTANTIATE_TEST_SUITE_P(Runs, CancelledStartupLogin, ::testing::Range(0, 12));

TEST_F(ProgramLogin, OtherAccountDoesNotGetTheFileUpload) {
    const QString errors = runWithLogin(QStringLiteral("plain:word"));
    EXPECT_TRUE(errors.contains(QStringLiteral("Main window: user \"plain\", upload file not offered")))
        << errors.toStdString();
}

TEST_F(ProgramLogin, WrongPasswordShowsItsMessage) {
    const QString errors = runWithLogin(QStringLiteral("demo:wrong"));
    EXPECT_TRUE(errors.contains(QStringLiteral("Login: Invalid username or password!")))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("Main window: user \"\", upload file not offered")))
        << errors.toStdString();
}

} // namespace
