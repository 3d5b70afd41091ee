#pragma once

#include <QString>
#include <memory>
#include <optional>

// A place for secrets outside the options table (the desktop keyring, the Credential Manager).
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // Whether secrets can be kept here at all; may probe the system once.
    virtual bool isAvailable() = 0;
    // The stored secret, an empty text when there is none; nullopt when the store failed.
    virtual std::optional<QString> read(const QString& key) = 0;
    // False when the secret could not be stored.
    virtual bool write(const QString& key, const QString& value) = 0;
    // The longest secret kept here, in UTF-16 code units; nullopt when the store sets no limit.
    virtual std::optional<qsizetype> maxLength() const { return std::nullopt; }
};

// The platform's own store: the desktop keyring on Linux, the Credential Manager on Windows.
std::shared_ptr<SecretStore> newPlatformSecretStore();
