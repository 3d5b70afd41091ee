#pragma once

#include "shell/options/OptionStore.h"
#include "shell/options/SecretStore.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Typed access to the program's options. Every getter takes the caller's default, which it returns
// for a key without a row, an empty stored text, a stored text that does not convert, and a failed
// read; a failed write leaves the stored value as it was. Encodings in the options table:
// integers as decimal text, floats as general text with the locale's decimal mark (read back under
// any locale), booleans as "TRUE" / "FALSE" (only the exact "TRUE" reads as true).
// The proxy password is kept in the secret store when one is available, else in its row.
// User-interface thread only.
class DBApi {
public:
    // On a connection of the platform's options engine unless another is given.
    explicit DBApi(std::unique_ptr<sqldb::Connection> connection = newOptionsConnection());
    ~DBApi();
    DBApi(const DBApi&) = delete;
    DBApi& operator=(const DBApi&) = delete;

    // Throws sqldb::Error (a std::runtime_error) with a clear message when the file cannot be
    // opened as a database.
    void open(const QString& path);
    void close();

    QString getString(const QString& key, const QString& defaultValue);
    int getInt(const QString& key, int defaultValue);
    double getFloat(const QString& key, double defaultValue);
    bool getBool(const QString& key, bool defaultValue);

    void setString(const QString& key, const QString& value);
    void setInt(const QString& key, int value);
    void setFloat(const QString& key, double value);
    void setBool(const QString& key, bool value);

    // The writes from holdWrites() to storeHeldWrites() are stored together: all of them or, when
    // one fails, none (the proxy password in the secret store included). Reads in between see the
    // held values. False when nothing was stored.
    void holdWrites();
    bool storeHeldWrites();

    // The longest value that is kept for key; nullopt when only the table's column bounds it.
    std::optional<qsizetype> maxLength(const QString& key);

    // Runs when a lost database connection cannot be re-established and is expected to end the
    // process; by default a message goes to stderr and the process exits with code 1.
    void setConnectionLostHandler(std::function<void()> handler);
    // Where the proxy password goes; null selects the platform's secret store (the default).
    void setSecretStore(std::shared_ptr<SecretStore> store);

private:
    QString readOption(const QString& key);
    void writeOption(const QString& key, const QString& value);
    void storeSecret(const QString& value);
    bool storeWithSecret(std::vector<std::pair<QString, QString>> writes, const QString& secret);
    SecretStore& secretStore();

    OptionStore options_;
    std::shared_ptr<SecretStore> secrets_;
    std::optional<std::vector<std::pair<QString, QString>>> heldWrites_;
    std::optional<QString> heldSecret_; // the proxy password held for the keyring
};

// The program's one instance.
DBApi& dbApi();
