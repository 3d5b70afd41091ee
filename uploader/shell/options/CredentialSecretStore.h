#pragma once

#include "shell/options/SecretStore.h"

#include <string>

// Generic credentials of the user's Windows Credential Manager, named "<service>/<key>". The
// secret is kept as UTF-16 text, at most 1,280 characters (the Credential Manager's limit); an
// empty secret removes the credential.
class CredentialSecretStore : public SecretStore {
public:
    explicit CredentialSecretStore(QString service = QStringLiteral("Zeredira"));

    bool isAvailable() override { return true; }
    std::optional<QString> read(const QString& key) override;
    bool write(const QString& key, const QString& value) override;

private:
    std::wstring targetName(const QString& key) const;

    QString service_;
};
