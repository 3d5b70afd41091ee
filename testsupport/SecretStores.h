#pragma once

#include "shell/options/SecretStore.h"

#include <QMap>

namespace testsupport {

// A desktop without a keyring: the proxy password stays in its options row.
class NoKeyring : public SecretStore {
public:
    bool isAvailable() override { return false; }
    std::optional<QString> read(const QString&) override { return std::nullopt; }
    bool write(const QString&, const QString&) override { return false; }
};

// A keyring in memory that can be switched off or made to fail.
class MemoryKeyring : public SecretStore {
public:
    bool isAvailable() override { return available; }
    std::optional<QString> read(const QString& key) override {
        if (failing)
            return std::nullopt;
        return secrets.value(key);
    }
    bool write(const QString& key, const QString& value) override {
        if (failing)
            return false;
        secrets[key] = value;
        return true;
    }

    bool available = true;
    bool failing = false;
    QMap<QString, QString> secrets;
};

} // namespace testsupport
