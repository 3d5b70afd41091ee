// The real program binary against the loopback analysis service over HTTPS: it trusts the test's
// certificate authority through OpenSSL's SSL_CERT_FILE, and its unattended login types the
// credentials into the login dialog and reports the outcome and the main window on standard error.
#include "platform/core/InstallManifest.h"
#include "shell/options/DBApi.h"
#include "shell/options/OptionsDatabase.h"
#include "simulators/service/AnalysisService.h"
#include "simulators/service/ThrowAwayCertificates.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

analysis::ServiceData accounts() {
    analysis::ServiceData data;
    analysis::Account demo;
    demo.userId = 1;
    demo.username = "demo";
    demo.password = "demo-password";
    demo.email = "demo@example.org";
    demo.timeZoneName = "FLE Standard Time";
    demo.roles = {"PRO", "USER"};
    analysis::Account assistant = demo;
    assistant.userId = 2;
    assistant.username = "assistant";
    assistant.password = "assistant-password";
    assistant.roles = {"USER"};
    data.accounts = {demo, assistant};
    data.timeZoneNames[0] = {"FLE Standard Time"};
    data.timeZoneNames[60] = {"FLE Standard Time"};
    data.timeZoneNames[120] = {"FLE Standard Time"};
    data.timeZoneNames[180] = {"FLE Standard Time"};
    return data;
}

class ProgramLogin : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(certificates.valid());
        ASSERT_TRUE(home.isValid());
        analysis::ServiceOptions options;
        options.certificateFile = certificates.serverPem();
        ASSERT_TRUE(service.start(options)) << service.error();
        manifest = home.filePath(QStringLiteral("install.ini"));
        ASSERT_TRUE((InstallManifest{home.path(), QStringLiteral("3.1.2.0")}.write(manifest)));
        const QString database = home.filePath(QStringLiteral("Data/havelmoor.ib"));
        createOptionsDatabase(database);
        DBApi options_;
        options_.open(database);
        options_.setInt(QStringLiteral("ApplicationLanguage"), 1);
        options_.setInt(QStringLiteral("MeasurementUnits"), 0);
        options_.setString(QStringLiteral("NewServiceEndpointURL"),
                           QString::fromStdString(service.baseAddress("localhost")));
        options_.close();
    }

    // Runs the program with the unattended login and returns its standard error once the main
    // window has been reported; the program is then ended by a terminate signal.
    QString runWithLogin(const QString& credentials) {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZEREDIRA_HOME"), home.path());
        environment.insert(QStringLiteral("ZEREDIRA_MANIFEST"), manifest);
        environment.insert(QStringLiteral("ZEREDIRA_UNATTENDED"), QStringLiteral("1"));
        environment.insert(QStringLiteral("ZEREDIRA_UNATTENDED_LOGIN"), credentials);
        environment.insert(QStringLiteral("SSL_CERT_FILE"), QString::fromStdString(certificates.caFile()));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.setProgram(QStringLiteral(UPLOADER_BINARY));
        program.setReadChannel(QProcess::StandardError);
        program.start();
        EXPECT_TRUE(program.waitForStarted());
        QByteArray errors;
        while (!errors.contains("Main window:") && program.waitForReadyRead(60000))
            errors += program.readAllStandardError();
        program.terminate();
        EXPECT_TRUE(program.waitForFinished(60000));
        errors += program.readAllStandardError();
        EXPECT_EQ(program.exitCode(), 0) << errors.toStdString();
        return QString::fromUtf8(errors);
    }

    analysis::ThrowAwayCertificates certificates;
    analysis::AnalysisService service{accounts()};
    QTemporaryDir home;
    QString manifest;
};

TEST_F(ProgramLogin, ProfessionalAccountGetsTheFileUpload) {
    const QString errors = runWithLogin(QStringLiteral("demo:demo-password"));
    EXPECT_TRUE(errors.contains(QStringLiteral("Login: logged in"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("Main window: user \"demo\", upload file offered")))
        << errors.toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral("demo-password"))) << "the password is never written";
    EXPECT_FALSE(service.requests("getUserInfo").empty());
}

TEST_F(ProgramLogin, OtherAccountDoesNotGetTheFileUpload) {
    const QString errors = runWithLogin(QStringLiteral("assistant:assistant-password"));
    EXPECT_TRUE(errors.contains(QStringLiteral("Main window: user \"assistant\", upload file not offered")))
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
