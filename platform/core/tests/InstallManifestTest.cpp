/*
 * Checks that a manifest survives a write and a read, that an incomplete one is refused and that
 * the default path follows the environment. The fixture gives each test its own temporary folder;
 * path() builds names inside it and writeText() puts raw INI text there, so read() can be tried on
 * files that write() never made.
 */
#include "platform/core/InstallManifest.h"

#include "testsupport/EnvScope.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class InstallManifestTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir_.filePath(name); }
    void writeText(const QString& file, const QByteArray& text) const {
        QFile f(file);
        // ASSERT_TRUE returns from the function it stands in, so this helper has to be void.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QTemporaryDir dir_;
};

TEST_F(InstallManifestTest, WrittenManifestReadsBack) {
    // The directory holds a blank, a non-ASCII letter and a backslash, which the INI format must
    // encode and decode without loss.
    const InstallManifest written{"/opt/Havelmoor Zeredira/ä\\x", "3.1.2.0"};
    // Nothing has made "sub" yet, so write() has to make the folder too.
    ASSERT_TRUE(written.write(path("sub/install.ini")));
    const auto read = InstallManifest::read(path("sub/install.ini"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->installDirectory, written.installDirectory);
    EXPECT_EQ(read->version, written.version);
}

TEST_F(InstallManifestTest, IncompleteManifestsAreInvalid) {
    struct Case {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"empty-version.ini", "[General]\nInstallDirectory=/opt/z\nVersion=\n"},
        {"no-version.ini", "[General]\nInstallDirectory=/opt/z\n"},
        {"empty-dir.ini", "[General]\nInstallDirectory=\nVersion=3.1.2.0\n"},
        {"empty-file.ini", ""},
    };
    for (const auto& c : cases) {
        writeText(path(c.name), c.text);
        EXPECT_FALSE(InstallManifest::read(path(c.name))) << c.name;
    }
    EXPECT_FALSE(InstallManifest::read(path("missing.ini")));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.ini"));
    EXPECT_FALSE(InstallManifest::read(path("folder.ini")));
}

TEST_F(InstallManifestTest, WriteFailsWhereAFileBlocksTheFolder) {
    writeText(path("blocker"), "x");
    // The outer parentheses keep the comma inside the braces from splitting the macro's argument.
    EXPECT_FALSE((InstallManifest{"/opt/z", "1"}.write(path("blocker/install.ini"))));
}

TEST_F(InstallManifestTest, DefaultPathIsOverridable) {
    {
        testsupport::EnvScope manifest("ZEREDIRA_MANIFEST", "/etc/zeredira/install.ini");
        EXPECT_EQ(InstallManifest::defaultPath(), "/etc/zeredira/install.ini");
    }
    // The override above ended with its block; a null value stands for an unset variable, so the
    // path now comes from ZEREDIRA_HOME.
    testsupport::EnvScope manifest("ZEREDIRA_MANIFEST", nullptr);
    testsupport::EnvScope home("ZEREDIRA_HOME", dir_.path().toStdString());
    EXPECT_EQ(InstallManifest::defaultPath(), dir_.path() + "/install.ini");
}

} // namespace
