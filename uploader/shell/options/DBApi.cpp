/*
 * Turns typed option values into text and routes each read or write to the options table or, for
 * the proxy password, to the secret store. Typed getters and setters all go through readOption()
 * and writeOption(). Between holdWrites() and storeHeldWrites() new values gather in heldWrites_
 * and heldSecret_, which reads consult before the stored state. The secret store and the table
 * share no transaction, so their order of writing is what keeps them in step.
 */
#include "DBApi.h"

#include "shell/common/NumberText.h"

#include <algorithm>

namespace {

const QString proxyPasswordKey = QStringLiteral("ProxyPassword");

} // namespace

DBApi::DBApi(std::unique_ptr<sqldb::Connection> connection) : options_(std::move(connection)) {}

DBApi::~DBApi() {
    close();
}

void DBApi::open(const QString& path) {
    options_.open(path);
}

void DBApi::close() {
    options_.close();
}

void DBApi::setConnectionLostHandler(std::function<void()> handler) {
    options_.setConnectionLostHandler(std::move(handler));
}

void DBApi::setSecretStore(std::shared_ptr<SecretStore> store) {
    secrets_ = std::move(store);
}

// The platform's store is created on first use, so one given to setSecretStore() beforehand avoids
// creating it.
SecretStore& DBApi::secretStore() {
    if (!secrets_)
        secrets_ = newPlatformSecretStore();
    return *secrets_;
}

// The proxy password reads from the keyring first; a row left from a time without keyring still
// counts.
QString DBApi::readOption(const QString& key) {
    // A held password wins even when it is empty, so a password just cleared does not reappear
    // from the keyring.
    if (key == proxyPasswordKey && heldSecret_)
        return *heldSecret_;
    if (key == proxyPasswordKey && secretStore().isAvailable()) {
        const std::optional<QString> secret = secretStore().read(key);
        // A failed read and an empty secret both fall through to the held rows and the table.
        if (secret && !secret->isEmpty())
            return *secret;
    }
    if (heldWrites_) {
        // Searched from the back because a key may be held more than once: after writes of "1" and
        // then "2" the read gives "2".
        const auto held = std::find_if(heldWrites_->rbegin(), heldWrites_->rend(),
                                       [&key](const auto& write) { return write.first == key; });
        if (held != heldWrites_->rend())
            return held->second;
    }
    return options_.read(key).value_or(QString());
}

void DBApi::writeOption(const QString& key, const QString& value) {
    if (key == proxyPasswordKey && secretStore().isAvailable()) {
        if (heldWrites_)
            heldSecret_ = value;
        else
            storeSecret(value);
        return;
    }
    if (heldWrites_)
        heldWrites_->emplace_back(key, value);
    else
        options_.write(key, value);
}

// With a keyring the proxy password never stays in its row: a stored copy is blanked once the
// keyring holds the new one.
void DBApi::storeSecret(const QString& value) {
    // The order matters: if the keyring refuses the value, the row is left alone and its password
    // is not lost.
    if (secretStore().write(proxyPasswordKey, value) &&
        !options_.read(proxyPasswordKey).value_or(QString()).isEmpty())
        options_.write(proxyPasswordKey, QString());
}

void DBApi::holdWrites() {
    heldWrites_.emplace();
}

bool DBApi::storeHeldWrites() {
    if (!heldWrites_)
        return true;
    // Holding ends before anything is stored, so whether or not storing succeeds, later writes go
    // straight through and the held values are gone.
    auto writes = std::move(*heldWrites_);
    heldWrites_.reset();
    const std::optional<QString> secret = std::exchange(heldSecret_, std::nullopt);
    if (secret)
        return storeWithSecret(std::move(writes), *secret);
    return writes.empty() || options_.writeAll(writes);
}

// The secret store is outside the transaction: the new secret goes there first, and the old one
// is put back when the rows then cannot be stored. A row left from a time without a secret store
// is blanked with the rows.
bool DBApi::storeWithSecret(std::vector<std::pair<QString, QString>> writes, const QString& secret) {
    const std::optional<QString> previous = secretStore().read(proxyPasswordKey);
    // Without knowing the old secret there would be nothing to put back, so nothing is stored at
    // all.
    if (!previous)
        return false;
    // An unchanged secret is neither written nor restored, which leaves only the rows to store.
    const bool changed = *previous != secret;
    if (changed && !secretStore().write(proxyPasswordKey, secret))
        return false;
    if (!options_.read(proxyPasswordKey).value_or(QString()).isEmpty())
        writes.emplace_back(proxyPasswordKey, QString());
    if (writes.empty() || options_.writeAll(writes))
        return true;
    if (changed)
        secretStore().write(proxyPasswordKey, *previous);
    return false;
}

std::optional<qsizetype> DBApi::maxLength(const QString& key) {
    if (key == proxyPasswordKey && secretStore().isAvailable())
        return secretStore().maxLength();
    return std::nullopt;
}

QString DBApi::getString(const QString& key, const QString& defaultValue) {
    const QString text = readOption(key);
    return text.isEmpty() ? defaultValue : text;
}

int DBApi::getInt(const QString& key, int defaultValue) {
    bool converted = false;
    // Text that is not wholly a decimal number gives the default: "12" reads as 12, "0x10" or
    // "12a" does not convert.
    const int value = readOption(key).toInt(&converted, 10);
    return converted ? value : defaultValue;
}

double DBApi::getFloat(const QString& key, double defaultValue) {
    const QString text = readOption(key);
    const QString decimal =
        numbertext::toDecimalText(numbertext::replaceDecimalSeparator(text, numbertext::localeDecimalMark()));
    bool converted = false;
    const double value = numbertext::textToFloat(decimal, &converted);
    return converted ? value : defaultValue;
}

bool DBApi::getBool(const QString& key, bool defaultValue) {
    const QString text = readOption(key);
    // Only an empty text yields the default; "true" in lower case reads as false even when the
    // default is true.
    return text.isEmpty() ? defaultValue : text == QLatin1String("TRUE");
}

void DBApi::setString(const QString& key, const QString& value) {
    writeOption(key, value);
}

void DBApi::setInt(const QString& key, int value) {
    writeOption(key, QString::number(value));
}

void DBApi::setFloat(const QString& key, double value) {
    writeOption(key, numbertext::floatToText(value));
}

void DBApi::setBool(const QString& key, bool value) {
    writeOption(key, value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

// Constructed on the first call and closed by its destructor at normal program exit.
DBApi& dbApi() {
    static DBApi instance;
    return instance;
}
