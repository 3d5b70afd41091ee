#pragma once

#include "shell/options/SecretStore.h"

#include <string>

// Generic credentials of the user's Windows Credential Manager, named "<service>/<key>". The
// secret is kept as UTF-16 text, at most 1,280 characters (the Credential Manager's limit of
// 5 x 512 bytes); a longer one is refused, and an empty secret removes the credential.
class CredentialSecretStore : public SecretStore {
public:
    // mingw's headers give the limit of Windows before Vista, 512 bytes.
    static constexpr qsizetype maxBlobBytes = 5 * 512;
    static constexpr qsizetype maxSecretLength = maxBlobBytes / qsizetype(sizeof(char16_t));

    explicit CredentialSecretStore(QString service = QStringLiteral("Zeredira"));

    bool isAvailable() override { return true; }
    std::optional<QString> read(const QString& key) override;
    bool write(const QString& key, const QString& value) override;
    std::optional<qsizetype> maxLength() const override { return maxSecretLength; }

private:
    std::wstring targetName(const QString& key) const;

    QString service_;
};
