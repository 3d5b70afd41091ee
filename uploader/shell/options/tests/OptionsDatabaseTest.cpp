/*
 * Checks, once for each engine, how createOptionsDatabase() treats the file and folder it is
 * given, and that the table refuses a second row for a key. The fixture supplies the path, the
 * connection and the row helpers. The tests of file modes are skipped on Windows and read the
 * result back through permissions().
 */
#include "shell/options/OptionsDatabase.h"

#include "testsupport/OptionsDatabaseFixture.h"
#include "testsupport/SkipOnWindows.h"

#include <QDir>
#include <filesystem>
#include <gmock/gmock.h>

namespace {

namespace fs = std::filesystem;

unsigned permissions(const QString& path) {
    std::error_code error;
    const fs::file_status status = fs::status(fs::path(path.toStdU16String()), error);
    EXPECT_FALSE(error) << path.toStdString() << ": " << error.message();
    // The mask keeps the set-ID and sticky bits too, so a mode such as 01777 compares in full.
    return static_cast<unsigned>(status.permissions() & fs::perms::mask);
}

// Replaces the whole mode, whatever the umask left on a folder that mkpath() has just made.
void setPermissions(const QString& path, fs::perms wanted) {
    std::error_code error;
    fs::permissions(fs::path(path.toStdU16String()), wanted, error);
    EXPECT_FALSE(error) << path.toStdString() << ": " << error.message();
}

using OptionsDatabaseTest = testsupport::OptionsDatabaseOfEachEngine;

TEST_P(OptionsDatabaseTest, CreatesAnEmptyTable) {
    EXPECT_TRUE(rows().empty());
}

TEST_P(OptionsDatabaseTest, CreatesAnOwnerOnlyFile) {
    SKIP_ON_WINDOWS("POSIX file modes");
    EXPECT_EQ(permissions(path), 0600u);
    EXPECT_EQ(permissions(folder.filePath(QStringLiteral("Data"))), 0700u);
}

TEST_P(OptionsDatabaseTest, KeepsOneRowPerKey) {
    storeRaw("Key", "one");
    EXPECT_THROW(storeRaw("Key", "two"), sqldb::Error);
    // The refused insert must leave the first row in place, so the count stays at one.
    EXPECT_EQ(rows().size(), 1u);
}

// A folder that others can only read, 0755, is accepted and narrowed to 0700; compare the shared
// one below.
TEST_P(OptionsDatabaseTest, RestrictsAnExistingFolder) {
    SKIP_ON_WINDOWS("POSIX file modes");
    const QString open = folder.filePath(QStringLiteral("Open"));
    ASSERT_TRUE(QDir().mkpath(open));
    setPermissions(open, fs::perms(0755));
    createOptionsDatabase(open + QStringLiteral("/options.ib"), *connection());
    EXPECT_EQ(permissions(open), 0700u);
}

TEST_P(OptionsDatabaseTest, NeverReplacesAnExistingFile) {
    storeRaw("Key", "value");
    detachInspector();
    try {
        createOptionsDatabase(path, *connection());
        FAIL() << "an existing database was created again";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("already exists"));
    }
    // The exception alone would not show that the file was left alone; the row stored before the
    // second call does.
    EXPECT_EQ(rows().size(), 1u);
}

TEST_P(OptionsDatabaseTest, RefusesASharedFolderAndLeavesNothingBehind) {
    SKIP_ON_WINDOWS("POSIX file modes");
    const QString shared = folder.filePath(QStringLiteral("Shared"));
    ASSERT_TRUE(QDir().mkpath(shared));
    // Mode 01777 lets every user create files here, as in /tmp. Such a folder is refused, not
    // narrowed, so its mode must still be 01777 afterwards.
    setPermissions(shared, fs::perms(01777));
    const QString inShared = shared + QStringLiteral("/options.ib");
    EXPECT_THROW(createOptionsDatabase(inShared, *connection()), std::runtime_error);
    EXPECT_FALSE(QFile::exists(inShared));
    EXPECT_EQ(permissions(shared), 01777u);
}

INSTANTIATE_TEST_SUITE_P(Engines, OptionsDatabaseTest, ::testing::ValuesIn(testsupport::optionsEngines()),
                         testsupport::engineTestName);

} // namespace
