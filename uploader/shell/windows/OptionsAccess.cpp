/*
 * Passes each option call straight on to the options database, which is held by reference, with no
 * conversion, checking or caching on the way.
 */
#include "shell/windows/OptionsAccess.h"

#include "shell/options/DBApi.h"

QString DBApiOptions::getString(const QString& key, const QString& defaultValue) {
    return db_.getString(key, defaultValue);
}

int DBApiOptions::getInt(const QString& key, int defaultValue) {
    return db_.getInt(key, defaultValue);
}

double DBApiOptions::getFloat(const QString& key, double defaultValue) {
    return db_.getFloat(key, defaultValue);
}

bool DBApiOptions::getBool(const QString& key, bool defaultValue) {
    return db_.getBool(key, defaultValue);
}

void DBApiOptions::setString(const QString& key, const QString& value) {
    db_.setString(key, value);
}

void DBApiOptions::setInt(const QString& key, int value) {
    db_.setInt(key, value);
}

void DBApiOptions::setFloat(const QString& key, double value) {
    db_.setFloat(key, value);
}

void DBApiOptions::setBool(const QString& key, bool value) {
    db_.setBool(key, value);
}

void DBApiOptions::holdWrites() {
    db_.holdWrites();
}

bool DBApiOptions::storeHeldWrites() {
    return db_.storeHeldWrites();
}

std::optional<qsizetype> DBApiOptions::maxLength(const QString& key) {
    return db_.maxLength(key);
}

// The adapter is built on the first call, with whatever database dbApi() returns at that moment,
// and lives until the program exits. Later calls return the same object, so callers may keep the
// reference.
OptionsAccess& programOptions() {
    static DBApiOptions options(dbApi());
    return options;
}
