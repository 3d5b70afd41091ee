#include "testsupport/OptionsDatabaseFixture.h"

#include <QDir>
#include <cstdlib>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t permissions(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

using OptionsDatabaseTest = testsupport::OptionsDatabaseFixture;

TEST_F(OptionsDatabaseTest, CreatesAnEmptyTableInAnOwnerOnlyFile) {
    EXPECT_EQ(permissions(file()), 0600u);
    EXPECT_EQ(permissions(QFile::encodeName(folder.filePath(QStringLiteral("Data"))).toStdString()), 0700u);
    EXPECT_TRUE(rows().empty());
}

TEST_F(OptionsDatabaseTest, KeepsOneRowPerKey) {
    storeRaw("Key", "one");
    EXPECT_THROW(storeRaw("Key", "two"), firebird::Error);
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(OptionsDatabaseTest, RestrictsAnExistingFolder) {
    const QString open = folder.filePath(QStringLiteral("Open"));
    ASSERT_TRUE(QDir().mkpath(open));
    ::chmod(QFile::encodeName(open).constData(), 0755);
    createOptionsDatabase(open + QStringLiteral("/options.ib"));
    EXPECT_EQ(permissions(QFile::encodeName(open).toStdString()), 0700u);
}

TEST_F(OptionsDatabaseTest, NeverReplacesAnExistingFile) {
    storeRaw("Key", "value");
    inspection.detach();
    try {
        createOptionsDatabase(path);
        FAIL() << "an existing database was created again";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("already exists"));
    }
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(OptionsDatabaseTest, RefusesASharedFolderAndLeavesNothingBehind) {
    const QString shared = folder.filePath(QStringLiteral("Shared"));
    ASSERT_TRUE(QDir().mkpath(shared));
    ::chmod(QFile::encodeName(shared).constData(), 01777);
    const QString inShared = shared + QStringLiteral("/options.ib");
    EXPECT_THROW(createOptionsDatabase(inShared), std::runtime_error);
    EXPECT_FALSE(QFile::exists(inShared));
    EXPECT_EQ(permissions(QFile::encodeName(shared).toStdString()), 01777u);
}

TEST_F(OptionsDatabaseTest, EngineLocksLiveInAFolderOfThisUser) {
    const char* lockFolder = std::getenv("FIREBIRD_LOCK");
    ASSERT_NE(lockFolder, nullptr);
    if (std::string(lockFolder) != "/tmp/zeredira-firebird-" + std::to_string(::getuid()))
        GTEST_SKIP() << "FIREBIRD_LOCK was set from outside";
    struct stat info {};
    ASSERT_EQ(::stat(lockFolder, &info), 0);
    EXPECT_EQ(info.st_uid, ::getuid());
    EXPECT_EQ(info.st_mode & 077, 0u);
}

} // namespace
