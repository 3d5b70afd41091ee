// The options store as the Windows program has it (SQLite, the Credential Manager), driven by
// the wine tests: "write <file>" stores the cases, "read <file>" prints what a later start reads,
// "password <file> <length>" saves a proxy password of that many characters as the options
// dialog does, "credential" prints the password's credential; all as "key=value" lines with the
// values in hexadecimal UTF-8.
#include "shell/options/CredentialSecretStore.h"
#include "shell/options/DBApi.h"
#include "shell/options/OptionsDatabase.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

const QString proxyPassword = QStringLiteral("ProxyPassword");
const QString language = QStringLiteral("ApplicationLanguage");
const QString address = QStringLiteral("ProxyAddress");
const QString unused = QStringLiteral("NeverWritten");

void print(const char* key, const QString& value) {
    std::printf("%s=%s\n", key, value.toUtf8().toHex().constData());
}

int write(DBApi& options) {
    options.setInt(language, 2);
    options.holdWrites();
    options.setString(address, QStringLiteral("proxy.example"));
    options.setString(proxyPassword, QStringLiteral("pä€ss 日本"));
    options.storeHeldWrites();
    // One value too long: none of the OK's values is stored.
    options.holdWrites();
    options.setString(address, QStringLiteral("lost.example"));
    options.setString(QStringLiteral("TooLong"), QString(9000, QChar(u'x')));
    options.storeHeldWrites();
    return 0;
}

// length characters of a pattern with letters outside ASCII and Latin-1.
QString passwordOfLength(qsizetype length) {
    const QString pattern = QStringLiteral("pä€日x");
    QString password;
    for (qsizetype i = 0; i < length; ++i)
        password += pattern[i % pattern.size()];
    return password;
}

int savePassword(DBApi& options, qsizetype length) {
    options.holdWrites();
    options.setString(address, QStringLiteral("proxy.example"));
    options.setString(proxyPassword, passwordOfLength(length));
    print("stored", options.storeHeldWrites() ? QStringLiteral("yes") : QStringLiteral("no"));
    print("limit", QString::number(options.maxLength(proxyPassword).value_or(-1)));
    return 0;
}

int read(DBApi& options) {
    print("language", QString::number(options.getInt(language, -1)));
    print("address", options.getString(address, QStringLiteral("none")));
    print("password", options.getString(proxyPassword, QStringLiteral("none")));
    print("unused", options.getString(unused, QStringLiteral("default")));
    CredentialSecretStore credentials;
    print("credential", credentials.read(proxyPassword).value_or(QStringLiteral("failed")));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QByteArray command = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (command == "credential") {
        CredentialSecretStore credentials;
        print("credential", credentials.read(proxyPassword).value_or(QStringLiteral("failed")));
        return 0;
    }
    if (argc < 3 || (command == "password") != (argc == 4))
        return 2;
    const QString file = QString::fromLocal8Bit(argv[2]);
    try {
        if (command == "write")
            createOptionsDatabase(file);
        DBApi options;
        options.setSecretStore(std::make_shared<CredentialSecretStore>());
        options.open(file);
        if (command == "password")
            return savePassword(options, QByteArray(argv[3]).toLongLong());
        return command == "write" ? write(options) : read(options);
    } catch (const std::exception& error) {
        std::printf("error=%s\n", QByteArray(error.what()).toHex().constData());
        return 1;
    }
}
