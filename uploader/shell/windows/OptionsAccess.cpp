#include "shell/windows/OptionsAccess.h"

#include "shell/options/DBApi.h"

namespace {

class DBApiOptions final : public OptionsAccess {
public:
    QString getString(const QString& key, const QString& defaultValue) override {
        return dbApi().getString(key, defaultValue);
    }
    int getInt(const QString& key, int defaultValue) override { return dbApi().getInt(key, defaultValue); }
    double getFloat(const QString& key, double defaultValue) override {
        return dbApi().getFloat(key, defaultValue);
    }
    bool getBool(const QString& key, bool defaultValue) override {
        return dbApi().getBool(key, defaultValue);
    }

    void setString(const QString& key, const QString& value) override { dbApi().setString(key, value); }
    void setInt(const QString& key, int value) override { dbApi().setInt(key, value); }
    void setFloat(const QString& key, double value) override { dbApi().setFloat(key, value); }
    void setBool(const QString& key, bool value) override { dbApi().setBool(key, value); }
};

} // namespace

OptionsAccess& programOptions() {
    static DBApiOptions options;
    return options;
}
