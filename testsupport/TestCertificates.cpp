/*
 * Builds a set of certificates for TLS tests by running the openssl program in a temporary folder.
 * The constructor first makes an authority, then has issue() sign the server certificates with it,
 * and adds a self-signed certificate and a second authority with a certificate of its own. Any
 * failing step leaves valid_ false and skips what follows. certificates() shares one such set
 * across the process, and the path methods name the files in its folder.
 */
#include "testsupport/TestCertificates.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>

namespace testsupport {

namespace {

bool openssl(const QString& dir, const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(dir);
    process.start(QStringLiteral("openssl"), arguments);
    // waitForFinished is also false when the program could not be started, so a missing openssl
    // counts as a failure. The limit is 30 seconds for a single run.
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A key and a certificate with the common name and subject-alternative names (none when empty),
// signed by the authority whose files are <authority>.pem and <authority>.key, valid for the given
// dates (openssl ca takes explicit start and end dates, so an expired certificate can be made
// too). The files are named after name.
bool issue(const QString& dir, const QString& name, const QString& commonName, const QString& subjectAltName,
           const QString& start, const QString& end, const QString& authority = QStringLiteral("ca")) {
    const QString ext = name + QStringLiteral(".ext");
    // Without alternative names the certificate gets only the constraint that it is no authority,
    // so a client finds the host in the common name or nowhere.
    const QString extensions = subjectAltName.isEmpty() ? QStringLiteral("basicConstraints=CA:FALSE\n")
                                                        : "subjectAltName=" + subjectAltName + "\n";
    // The authority's database and serial file start afresh on each call, so earlier certificates
    // cannot collide with this one. Each certificate therefore carries serial 1000, and the copy
    // openssl files under that number replaces the previous one.
    if (!writeFile(dir + "/" + ext, extensions.toUtf8()) || !writeFile(dir + "/index.txt", {}) ||
        !writeFile(dir + "/serial", "1000\n") ||
        !writeFile(dir + "/ca.cnf",
                   "[ca]\ndefault_ca=test\n[test]\ndatabase=index.txt\nnew_certs_dir=.\n"
                   "serial=serial\ndefault_md=sha256\npolicy=any\n[any]\ncommonName=supplied\n"))
        return false;
    // The request comes first because the ca command signs the .csr it leaves. -nodes keeps the
    // key unencrypted and -batch suppresses the confirmation questions, as nobody is there to
    // answer a prompt.
    if (!openssl(dir, {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                       "-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=" + commonName}) ||
        !openssl(dir, {"ca", "-batch", "-config", "ca.cnf", "-cert", authority + ".pem", "-keyfile",
                       authority + ".key", "-in", name + ".csr", "-out", name + ".crt", "-startdate", start,
                       "-enddate", end, "-extfile", ext, "-notext"}))
        return false;
    return writeFile(dir + "/" + name + ".pem",
                     readFile(dir + "/" + name + ".key") + readFile(dir + "/" + name + ".crt"));
}

// The form openssl ca takes for its dates, in UTC: 12:30:00 on 5 March 2024 at UTC+2 becomes
// 20240305103000Z.
QString utcStamp(const QDateTime& at) {
    return at.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('Z');
}

} // namespace

TestCertificates::TestCertificates() {
    const QString dir = dir_.path();
    const QString yesterday = utcStamp(QDateTime::currentDateTimeUtc().addDays(-1));
    // Two days ahead, as long as the authorities' "-days 2". It is computed before they are made,
    // so the certificates they sign do not outlive them.
    const QString tomorrow = utcStamp(QDateTime::currentDateTimeUtc().addDays(2));
    // The order matters: issue() reads ca.pem and ca.key, so the authority must exist before the
    // first call. The chain stops at the first failure.
    valid_ = dir_.isValid() &&
             openssl(dir, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                           "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj",
                           "/CN=Zeredira test CA"}) &&
             issue(dir, "server", "server", "DNS:localhost,IP:127.0.0.1", yesterday, tomorrow) &&
             issue(dir, "other", "other", "DNS:wrong.example", yesterday, tomorrow) &&
             issue(dir, "expired", "expired", "DNS:localhost,IP:127.0.0.1", QStringLiteral("20200101000000Z"),
                   QStringLiteral("20200102000000Z")) &&
             issue(dir, "cn-name", "localhost", {}, yesterday, tomorrow) &&
             issue(dir, "cn-address", "127.0.0.1", {}, yesterday, tomorrow) &&
             openssl(dir, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                           "-nodes", "-keyout", "self.key", "-out", "self.crt", "-days", "2", "-subj",
                           "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"});
    // This certificate does not pass through issue(), so its key and certificate are joined here.
    valid_ =
        valid_ && writeFile(dir + "/self.pem", readFile(dir + "/self.key") + readFile(dir + "/self.crt"));
    // A second authority that nobody trusts, with a server certificate as good as the first one's.
    valid_ = valid_ &&
             openssl(dir, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                           "-nodes", "-keyout", "foreign-ca.key", "-out", "foreign-ca.pem", "-days", "2",
                           "-subj", "/CN=Zeredira foreign test CA"}) &&
             issue(dir, "foreign", "foreign", "DNS:localhost,IP:127.0.0.1", yesterday, tomorrow,
                   QStringLiteral("foreign-ca"));
}

const TestCertificates& certificates() {
    // Made once, on the first call, even if several threads make it together; the folder is
    // removed when the process ends normally.
    static const TestCertificates made;
    return made;
}

// This and the following methods only put a path together and do not look for the file; valid()
// tells whether the whole set was made.
std::string TestCertificates::caFile() const {
    return (dir_.path() + "/ca.pem").toStdString();
}
std::string TestCertificates::serverPem() const {
    return (dir_.path() + "/server.pem").toStdString();
}
std::string TestCertificates::otherHostPem() const {
    return (dir_.path() + "/other.pem").toStdString();
}
std::string TestCertificates::selfSignedPem() const {
    return (dir_.path() + "/self.pem").toStdString();
}
std::string TestCertificates::foreignAuthorityPem() const {
    return (dir_.path() + "/foreign.pem").toStdString();
}
std::string TestCertificates::expiredPem() const {
    return (dir_.path() + "/expired.pem").toStdString();
}
std::string TestCertificates::commonNameOnlyPem() const {
    return (dir_.path() + "/cn-name.pem").toStdString();
}
std::string TestCertificates::commonAddressOnlyPem() const {
    return (dir_.path() + "/cn-address.pem").toStdString();
}

} // namespace testsupport
