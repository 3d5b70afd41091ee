#pragma once

#include "shell/options/OptionsDatabase.h"
#include "testsupport/OptionsEngines.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

namespace testsupport {

// A fresh options database of engine() in a private temporary folder, and a second connection of
// its own for looking at the rows behind the code under test.
class OptionsDatabaseFixture : public ::testing::Test {
protected:
    // The Linux store unless a fixture names another.
    virtual OptionsEngine engine() const { return OptionsEngine::Firebird; }

    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath(QStringLiteral("Data/havelmoor.ib"));
        createOptionsDatabase(path, *newConnection(engine()));
    }

    // UTF-8, as both engines take a path.
    std::string file() const { return path.toStdString(); }

    std::unique_ptr<sqldb::Connection> connection() const { return newConnection(engine()); }

    sqldb::Connection& inspector() {
        if (!inspection)
            inspection = connection();
        if (!inspection->isAttached())
            inspection->attach(file());
        return *inspection;
    }

    void detachInspector() {
        if (inspection)
            inspection->detach();
    }

    // Every row as key -> value ("<null>" for NULL).
    std::map<std::string, std::string> rows() {
        std::map<std::string, std::string> result;
        for (const auto& row : inspector().query("SELECT OptionKey, OptionValue FROM Da_Option", {}))
            result[row.at(0).value()] = row.at(1).value_or("<null>");
        return result;
    }

    void storeRaw(const std::string& key, const std::string& value) {
        inspector().execute("INSERT INTO Da_Option (OptionKey, OptionValue) VALUES (?, ?)", {key, value});
    }

    QTemporaryDir folder;
    QString path;
    std::unique_ptr<sqldb::Connection> inspection;
};

// The same cases against every engine.
class OptionsDatabaseOfEachEngine : public OptionsDatabaseFixture,
                                    public ::testing::WithParamInterface<OptionsEngine> {
protected:
    OptionsEngine engine() const override { return GetParam(); }
};

inline std::string engineTestName(const ::testing::TestParamInfo<OptionsEngine>& info) {
    return engineName(info.param);
}

} // namespace testsupport
