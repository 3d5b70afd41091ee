#pragma once

#include <QString>
#include <optional>

// The typed option calls the option windows make; the program's DBApi stands behind it, and tests
// put a recording store in its place.
class OptionsAccess {
public:
    virtual ~OptionsAccess() = default;

    virtual QString getString(const QString& key, const QString& defaultValue) = 0;
    virtual int getInt(const QString& key, int defaultValue) = 0;
    virtual double getFloat(const QString& key, double defaultValue) = 0;
    virtual bool getBool(const QString& key, bool defaultValue) = 0;

    virtual void setString(const QString& key, const QString& value) = 0;
    virtual void setInt(const QString& key, int value) = 0;
    virtual void setFloat(const QString& key, double value) = 0;
    virtual void setBool(const QString& key, bool value) = 0;

    // The writes between these two calls are stored together: all of them or none. False when
    // nothing was stored.
    virtual void holdWrites() = 0;
    virtual bool storeHeldWrites() = 0;

    // The longest value that is kept for key; nullopt when the store sets no limit of its own.
    virtual std::optional<qsizetype> maxLength(const QString& key) = 0;
};

class DBApi;

// The options of an options database.
class DBApiOptions final : public OptionsAccess {
public:
    explicit DBApiOptions(DBApi& db) : db_(db) {}

    QString getString(const QString& key, const QString& defaultValue) override;
    int getInt(const QString& key, int defaultValue) override;
    double getFloat(const QString& key, double defaultValue) override;
    bool getBool(const QString& key, bool defaultValue) override;

    void setString(const QString& key, const QString& value) override;
    void setInt(const QString& key, int value) override;
    void setFloat(const QString& key, double value) override;
    void setBool(const QString& key, bool value) override;

    void holdWrites() override;
    bool storeHeldWrites() override;
    std::optional<qsizetype> maxLength(const QString& key) override;

private:
    DBApi& db_;
};

// The program's options, through dbApi().
OptionsAccess& programOptions();
