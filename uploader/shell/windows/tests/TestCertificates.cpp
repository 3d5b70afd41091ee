/*
 * Runs the openssl tool three times in one temporary folder: for a self-signed authority, for a
 * server key with its signing request, and for the server certificate. The last run reads what the
 * first two wrote, so their order matters. The work happens on the first call of get(), and later
 * calls return the same paths.
 */
#include "TestCertificates.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Waits up to 60 seconds. A tool that cannot be started also ends up in the failure branch, and
// the exit status is checked besides the code because a crashed process has no meaningful code.
// The failure is recorded with the tool's error output, but the test runs on, so callers must look
// at the result.
bool runOpenssl(const QString& folder, const QStringList& arguments) {
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        ADD_FAILURE() << "openssl " << arguments.join(u' ').toStdString() << ": "
                      << openssl.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

TestCertificates make(const QTemporaryDir& folder) {
    const QString path = folder.path();
    // Shared by both key-making runs. With -nodes the private keys are written unencrypted, so no
    // run stops to ask for a passphrase.
    const QStringList key = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    QFile extensions(folder.filePath(QStringLiteral("server.ext")));
    if (!extensions.open(QIODevice::WriteOnly))
        return {};
    // Clients match the host they connect to against these alternative names, and an address needs
    // an IP entry, not a DNS one.
    extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                     "basicConstraints=CA:FALSE\n"
                     "keyUsage=digitalSignature,keyEncipherment\n"
                     "extendedKeyUsage=serverAuth\n");
    // Closing flushes the text to disk before openssl reads the file.
    extensions.close();
    // The && chain stops at the first failed run, so a later one never works with missing input.
    const bool made =
        runOpenssl(path,
                   QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + key +
                       QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"),
                                   QStringLiteral("-out"), QStringLiteral("ca.pem"), QStringLiteral("-days"),
                                   QStringLiteral("2"), QStringLiteral("-subj"),
                                   QStringLiteral("/CN=Zeredira test authority"), QStringLiteral("-addext"),
                                   QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                   QStringLiteral("-addext"),
                                   QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")}) &&
        runOpenssl(path, QStringList{QStringLiteral("req")} + key +
                             QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"),
                                         QStringLiteral("-out"), QStringLiteral("server.csr"),
                                         QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")}) &&
        runOpenssl(path,
                   {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                    QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                    QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                    QStringLiteral("-out"), QStringLiteral("server.pem"), QStringLiteral("-days"),
                    QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("server.ext")});
    if (!made)
        return {};
    return {folder.filePath(QStringLiteral("ca.pem")), folder.filePath(QStringLiteral("server.pem")),
            folder.filePath(QStringLiteral("server.key"))};
}

} // namespace

const TestCertificates& TestCertificates::get() {
    // Static, so the files last until the process ends; a plain local would delete them on return.
    static QTemporaryDir folder;
    static const TestCertificates certificates = make(folder);
    // Checked outside the one-time initialization, so after a failed run each test that calls this
    // fails, not just the first.
    if (certificates.authorityFile.isEmpty())
        ADD_FAILURE() << "no test certificates";
    return certificates;
}
