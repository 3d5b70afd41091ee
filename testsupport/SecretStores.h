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

// A keyring in memory that can be switched off, made to fail or given a length limit.
class MemoryKeyring : public SecretStore {
public:
    bool isAvailable() override { return available; }
    std::optional<QString> read(const QString& key) override {
        if (failing)
            return std::nullopt;
        return secrets.value(key);
    }
    bool write(const QString& key, const QString& value) override {
        if (failing || writesFail || (limit && value.size() > *limit))
            return false;
        secrets[key] = value;
        return true;
    }
    std::optional<qsizetype> maxLength() const override { return limit; }

    bool available = true;
    bool failing = false;    // reads and writes
    bool writesFail = false; // writes only
    std::optional<qsizetype> limit;
    QMap<QString, QString> secrets;
};

} // namespace testsupport
