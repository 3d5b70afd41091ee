/*
 * Stands in for the options store in tests: values live in a map in their text form and the typed
 * getters and setters convert to and from it. All setters go through store(), which changes the
 * map and the log together. Tests may fill `rows` directly to prepare a state without leaving log
 * entries.
 */
#pragma once

#include "shell/windows/OptionsAccess.h"

#include <QLocale>
#include <QStringList>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

// Options kept in memory in their stored text forms; every write is logged as "Key=value".
class RecordingOptions : public OptionsAccess {
public:
    // An empty row counts as missing and gives the default; the other getters build on this.
    QString getString(const QString& key, const QString& defaultValue) override {
        const auto found = rows.find(key);
        return found == rows.end() || found->second.isEmpty() ? defaultValue : found->second;
    }
    // Text that isn't a whole number, such as "12a", gives the default just like a missing row.
    int getInt(const QString& key, int defaultValue) override {
        bool ok = false;
        const int value = getString(key, {}).toInt(&ok);
        return ok ? value : defaultValue;
    }
    double getFloat(const QString& key, double defaultValue) override {
        bool ok = false;
        const double value = getString(key, {}).toDouble(&ok);
        return ok ? value : defaultValue;
    }
    // Only the exact text "TRUE" is true; any other text that isn't empty reads as false, whatever
    // the default.
    bool getBool(const QString& key, bool defaultValue) override {
        const QString value = getString(key, {});
        return value.isEmpty() ? defaultValue : value == QLatin1String("TRUE");
    }

    void setString(const QString& key, const QString& value) override { store(key, value); }
    void setInt(const QString& key, int value) override { store(key, QString::number(value)); }
    // 17 significant digits are enough to read the same double back.
    void setFloat(const QString& key, double value) override { store(key, QString::number(value, 'g', 17)); }
    void setBool(const QString& key, bool value) override {
        store(key, value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    }

    // Every write is kept at once; a failing store then takes back those since holdWrites().
    void holdWrites() override { held = std::make_pair(rows, log); }
    // "stored" is added after the rollback, so it stays in the log even when the save fails.
    // Without an earlier holdWrites() a failure is reported but nothing is taken back.
    bool storeHeldWrites() override {
        if (storeFails && held)
            std::tie(rows, log) = *held;
        held.reset();
        log << QStringLiteral("stored");
        return !storeFails;
    }
    // No limit applies to any key but ProxyPassword, and to that one only once a test sets
    // passwordLimit.
    std::optional<qsizetype> maxLength(const QString& key) override {
        return key == QLatin1String("ProxyPassword") ? passwordLimit : std::nullopt;
    }

    void store(const QString& key, const QString& value) {
        rows[key] = value;
        log << key + u'=' + value;
    }

    std::map<QString, QString> rows;
    QStringList log;
    bool storeFails = false;
    std::optional<qsizetype> passwordLimit;

private:
    std::optional<std::pair<std::map<QString, QString>, QStringList>> held;
};
