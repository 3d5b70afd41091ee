/*
 * Runs the service simulator on the loopback interface, over plain http or https, and points a
 * WSApi facade at it with the demo account. The service starts from a fixed set of records whose
 * ids refer to one another. Its TLS files are made by the openssl command line tool, so that
 * program has to be on the path. They are made on the first call of certificates() and shared by
 * the whole process from then on; the constructor asks for the CA file in both modes, so even the
 * first plain http service triggers that work.
 */
#include "LoopbackService.h"

#include <QProcess>
#include <chrono>

namespace wstest {

// The records are tied together by id: assessment 100 belongs to person 10 and group 200, and the
// reservation repeats person 10 and assessment 100. Change an id in one place and the others must
// follow. Times are epoch milliseconds in UTC: 1262304000000 is 2010-01-01 00:00, and
// measurementsTo lies exactly seven days later.
analysis::ServiceData sampleData() {
    analysis::ServiceData data;
    analysis::Account demo;
    demo.userId = 1;
    demo.username = "demo";
    demo.password = "secret";
    demo.firstName = "Demo";
    demo.lastName = "Specialist";
    demo.email = "demo@example.org";
    demo.language = "fi";
    demo.timeZoneName = "FLE Standard Time";
    demo.timeZoneOffset = 120;
    demo.roles = {"PRO", "USER"};
    analysis::Account plain;
    plain.userId = 2;
    plain.username = "plain";
    plain.password = "word";
    data.accounts = {demo, plain};
    analysis::Person anna;
    anna.userId = 10;
    anna.firstName = "Anna";
    anna.lastName = "Äijälä";
    anna.personName = "AA-1";
    anna.email = "anna@example.org";
    anna.birthDate = 315532800000; // 1980-01-01
    analysis::Person bert;
    bert.userId = 11;
    bert.firstName = "Bert";
    bert.lastName = "Berg";
    bert.roles = {"PRO"};
    data.persons = {anna, bert};
    analysis::Assessment open;
    open.assessmentId = 100;
    open.userId = 10;
    open.status = "Some";
    open.groupAssessmentId = 200;
    open.measurementsFrom = 1262304000000;
    open.measurementsTo = 1262908800000;
    open.creationTime = 1262347200000;
    analysis::Assessment complete;
    complete.assessmentId = 101;
    complete.userId = 11;
    complete.status = "All";
    data.assessments = {open, complete};
    analysis::GroupAssessment group;
    group.groupAssessmentId = 200;
    group.name = "Team spring";
    group.projectName = "Project X";
    group.size = 12;
    data.groupAssessments = {group};
    data.reservations = {{"HW2-0042", 10, 100, 1262390400000}};
    // The key is an offset in minutes, the same 120 (UTC+2) as the demo account's, and the list
    // includes that account's zone name.
    data.timeZoneNames[120] = {"FLE Standard Time", "GTB Standard Time"};
    return data;
}

namespace {

// Blocks until the tool ends. A program that can't be started, one that runs past 30 seconds, a
// crash and a non-zero exit code all give false. Relative file names in the arguments resolve
// against dir.
bool openssl(const QString& dir, const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(dir);
    process.start(QStringLiteral("openssl"), arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A key and a certificate request for the subject, signed by the CA with the given names.
bool issue(const QString& dir, const QString& name, const QString& subjectAltName, const QStringList& validity) {
    const QString ext = name + QStringLiteral(".ext");
    QFile file(dir + QLatin1Char('/') + ext);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(("subjectAltName=" + subjectAltName + "\n").toUtf8());
    // Closing flushes the buffered text, which openssl reads from disk in the signing step below.
    file.close();
    if (!openssl(dir, {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", name + ".key", "-out", name + ".csr",
                       "-subj", "/CN=" + name}))
        return false;
    // The alternative names go in through -extfile at signing, because the request itself doesn't
    // carry them. ca.pem and ca.key must already be in dir.
    QStringList sign{"x509", "-req",         "-in",     name + ".csr", "-CA",  "ca.pem", "-CAkey",
                     "ca.key", "-CAcreateserial", "-out", name + ".crt", "-extfile", ext};
    sign += validity;
    if (!openssl(dir, sign))
        return false;
    QFile pem(dir + "/" + name + ".pem");
    QFile key(dir + "/" + name + ".key");
    QFile crt(dir + "/" + name + ".crt");
    if (!pem.open(QIODevice::WriteOnly) || !key.open(QIODevice::ReadOnly) || !crt.open(QIODevice::ReadOnly))
        return false;
    // Key and certificate end up in one PEM file, so a single path is enough to configure the
    // service.
    pem.write(key.readAll() + crt.readAll());
    return true;
}

} // namespace

TestCertificates::TestCertificates() {
    const QString dir = dir_.path();
    // The order matters: the CA comes first because each issue() call signs with its files. The
    // chain stops at the first failure, leaving valid_ false. The last certificate signs itself,
    // so it doesn't chain to ca.pem.
    valid_ = dir_.isValid() &&
             openssl(dir, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
                           "-days", "2", "-subj", "/CN=Zeredira test CA"}) &&
             issue(dir, "server", "DNS:localhost,IP:127.0.0.1", {"-days", "2"}) &&
             issue(dir, "other", "DNS:wrong.example", {"-days", "2"}) &&
             issue(dir, "expired", "DNS:localhost,IP:127.0.0.1",
                   {"-not_before", "20200101000000Z", "-not_after", "20200102000000Z"}) &&
             openssl(dir, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", "self.key", "-out",
                           "self.crt", "-days", "2", "-subj", "/CN=localhost", "-addext",
                           "subjectAltName=DNS:localhost,IP:127.0.0.1"});
    if (valid_) {
        QFile pem(dir + "/self.pem"), key(dir + "/self.key"), crt(dir + "/self.crt");
        valid_ = pem.open(QIODevice::WriteOnly) && key.open(QIODevice::ReadOnly) && crt.open(QIODevice::ReadOnly);
        pem.write(key.readAll() + crt.readAll());
    }
}

std::string TestCertificates::caFile() const {
    return (dir_.path() + "/ca.pem").toStdString();
}
std::string TestCertificates::serverPem() const {
    return (dir_.path() + "/server.pem").toStdString();
}
// Signed by the test CA and within its dates, but issued for wrong.example only, so the host name
// is the one thing that doesn't match.
std::string TestCertificates::otherHostPem() const {
    return (dir_.path() + "/other.pem").toStdString();
}
std::string TestCertificates::selfSignedPem() const {
    return (dir_.path() + "/self.pem").toStdString();
}
// Has the right names and the right CA, but was valid only from 1 to 2 January 2020.
std::string TestCertificates::expiredPem() const {
    return (dir_.path() + "/expired.pem").toStdString();
}

const TestCertificates& certificates() {
    static TestCertificates made;
    return made;
}

// An empty pem selects the matching server certificate; pem has no effect without https. The
// service is started before its address is read.
LoopbackService::LoopbackService(bool https, const std::string& pem) {
    analysis::ServiceOptions options;
    if (https)
        options.certificateFile = pem.empty() ? certificates().serverPem() : pem;
    service.start(options);
    api.initialize();
    api.setServerAddress(QString::fromStdString(service.baseAddress(https ? "localhost" : "127.0.0.1")));
    api.setCredentials(QStringLiteral("demo"), QStringLiteral("secret"));
    api.setCaFileForTests(QString::fromStdString(certificates().caFile()));
    api.setTimeoutsForTests(std::chrono::seconds(5), std::chrono::seconds(5));
}

} // namespace wstest
