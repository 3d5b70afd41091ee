// The options store as the Windows program has it (SQLite, the Credential Manager), driven by
// the wine test: "write <file>" stores the cases, "read <file>" prints what a later start reads,
// as "key=value" lines with the values in hexadecimal UTF-8.
#include "shell/options/CredentialSecretStore.h"
#include "shell/options/DBApi.h"
#include "shell/options/OptionsDatabase.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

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
    if (argc != 3)
        return 2;
    const QString file = QString::fromLocal8Bit(argv[2]);
    try {
        if (std::strcmp(argv[1], "write") == 0)
            createOptionsDatabase(file);
        DBApi options;
        options.setSecretStore(std::make_shared<CredentialSecretStore>());
        options.open(file);
        return std::strcmp(argv[1], "write") == 0 ? write(options) : read(options);
    } catch (const std::exception& error) {
        std::printf("error=%s\n", QByteArray(error.what()).toHex().constData());
        return 1;
    }
}
