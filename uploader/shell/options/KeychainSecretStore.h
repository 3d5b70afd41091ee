#pragma once

#include "shell/options/SecretStore.h"

#include <optional>

// The desktop keyring (Secret Service or KWallet) through QtKeychain. Its jobs run synchronously in
// a local event loop with a time-out, so a keyring that does not answer cannot hang the program.
// Available only when a D-Bus session bus is named in DBUS_SESSION_BUS_ADDRESS (without one the
// keyring libraries could try to start a bus), an application object exists, and a first read
// reaches a keyring.
class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Zeredira"), int timeoutMs = 10000);

    bool isAvailable() override;
    std::optional<QString> read(const QString& key) override;
    bool write(const QString& key, const QString& value) override;

private:
    QString service_;
    int timeoutMs_;
    std::optional<bool> available_;
};
