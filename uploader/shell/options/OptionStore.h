#pragma once

#include "shell/options/OptionsEngine.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The rows of the options table on the one database connection. Each read or write is one short
// transaction with the key and the value as statement parameters. A statement that fails (missing
// table, locked row, engine error) reads as no value or drops the write; a lost attachment is
// re-established before the statement, and when that fails the connection-lost handler runs.
// User-interface thread only.
class OptionStore {
public:
    // On a connection of the platform's options engine unless another is given.
    explicit OptionStore(std::unique_ptr<sqldb::Connection> connection = newOptionsConnection());
    OptionStore(const OptionStore&) = delete;
    OptionStore& operator=(const OptionStore&) = delete;

    // Throws sqldb::Error when the file cannot be opened as a database.
    void open(const QString& path);
    void close() noexcept;

    // The stored value of key; nullopt when it has no row or the read failed.
    std::optional<QString> read(const QString& key);
    // Inserts or updates the row of key; false when the write was dropped.
    bool write(const QString& key, const QString& value);
    // Writes every pair (key, value) in one transaction; false when they were all dropped.
    bool writeAll(const std::vector<std::pair<QString, QString>>& values);

    // Called when a lost connection cannot be re-established; it is expected to end the process.
    // The default writes the reason to stderr and exits with code 1. An empty handler restores it.
    void setConnectionLostHandler(std::function<void()> handler);

private:
    bool ensureConnected();
    template <typename Statement> bool runStatement(Statement&& statement);
    void connectionLost(const std::string& reason);

    std::unique_ptr<sqldb::Connection> connection_;
    std::string path_;
    std::function<void()> connectionLostHandler_;
};
