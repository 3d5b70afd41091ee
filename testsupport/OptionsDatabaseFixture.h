#pragma once

#include "shell/options/FirebirdConnection.h"
#include "shell/options/OptionsDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace testsupport {

// A fresh options database in a private temporary folder, and a second connection of its own for
// looking at the rows behind the code under test.
class OptionsDatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath(QStringLiteral("Data/havelmoor.ib"));
        createOptionsDatabase(path);
    }

    std::string file() const { return QFile::encodeName(path).toStdString(); }

    firebird::Connection& inspector() {
        if (!inspection.isAttached())
            inspection.attach(file());
        return inspection;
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
    firebird::Connection inspection;
};

} // namespace testsupport
