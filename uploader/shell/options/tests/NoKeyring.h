#pragma once

#include "shell/options/SecretStore.h"

// A desktop without a keyring: the proxy password stays in its options row.
class NoKeyring : public SecretStore {
public:
    bool isAvailable() override { return false; }
    std::optional<QString> read(const QString&) override { return std::nullopt; }
    bool write(const QString&, const QString&) override { return false; }
};
