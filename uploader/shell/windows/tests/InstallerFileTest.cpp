/*
 * Checks the steps between an offered installer address and a file on disk: refuseAddress() judges
 * the address, cleanFileName() reduces the name to one path component, and save() writes the bytes
 * into a folder. refuseAddress() holds a value when it refuses, whereas save() holds the path when
 * it succeeds and otherwise fills in the error text.
 */
#include "shell/windows/InstallerFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Port and path differ from those in the allowed cases below, which shows that the host is what
// has to match.
const QString service = QStringLiteral("https://service.example:8443/Tollmere");

TEST(InstallerAddress, OnlyHttpsOnTheServiceHostIsAllowed) {
    struct Case {
        const char* address;
        bool allowed;
    };
    // The lookalikes aim at comparing text instead of the parsed host: one merely begins with the
    // service's name, and in another that name stands before the @ as user information.
    const Case cases[] = {
        {"https://service.example/files/setup.bin", true},
        {"https://SERVICE.example:9443/other/setup.bin", true},
        {"http://service.example/files/setup.bin", false},
        {"ftp://service.example/setup.bin", false},
        {"file:///tmp/setup.bin", false},
        {"https://evil.example/setup.bin", false},
        {"https://service.example.evil.example/setup.bin", false},
        {"https://service.example@evil.example/setup.bin", false},
        {"https://user:pw@service.example/setup.bin", false},
        {"/setup.bin", false},
        {"https://service.example/set up.bin", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!installerfile::refuseAddress(QString::fromUtf8(c.address), service).has_value(), c.allowed)
            << c.address;
    EXPECT_TRUE(
        installerfile::refuseAddress(QStringLiteral("https://service.example/a"), QString()).has_value())
        << "no service address, no host to trust";
}

TEST(InstallerName, NamesAreCleanedToOnePlainComponent) {
    struct Case {
        const char* name;
        const char* cleaned;
    };
    // The encoded path shows the steps: it decodes to ../../etc/passwd, the slashes become
    // underscores, and the leading dots go, leaving _.._etc_passwd. Names made of dots alone end
    // up empty.
    const Case cases[] = {
        {"setup.bin", "setup.bin"},
        {"Setup-3.2.0_(x64)+.tar.gz", "Setup-3.2.0_(x64)+.tar.gz"},
        {"setup%20v2.bin", "setup v2.bin"},
        {"..%2F..%2Fetc%2Fpasswd", "_.._etc_passwd"},
        {"a\\b", "a_b"},
        {"...", ""},
        {"..", ""},
        {"", ""},
        {"  .hidden", "hidden"},
        {"x;rm -rf $HOME", "x_rm -rf _HOME"},
        {"n\xC3\xA4me.bin", "n_me.bin"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(installerfile::cleanFileName(QString::fromUtf8(c.name)), QString::fromUtf8(c.cleaned))
            << c.name;
    // Longer names are cut to 100 characters.
    EXPECT_EQ(installerfile::cleanFileName(QString(300, u'a')).size(), 100);
}

TEST(InstallerSave, NewFileHasMode0600AndReplacesAnEarlierDownload) {
    QTemporaryDir folder;
    const mode_t previousMask = ::umask(0); // the file's mode must not depend on it
    QString error;
    const auto first = installerfile::save(folder.path(), QStringLiteral("setup.bin"), "first", error);
    ASSERT_TRUE(first) << error.toStdString();
    const auto second = installerfile::save(folder.path(), QStringLiteral("setup.bin"), "second", error);
    ::umask(previousMask);
    ASSERT_TRUE(second) << error.toStdString();
    QFile file(*second);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "second");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(*second).constData(), &info), 0);
    // The mask 07777 also covers the set-user-ID, set-group-ID and sticky bits, so none of them
    // may be set either.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST(InstallerSave, LinkOrFolderInTheWayIsNeitherFollowedNorRemoved) {
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("target"));
    // The link's target does not exist, so writing through the link would create it, and the check
    // on target below would notice.
    ASSERT_TRUE(QFile::link(target, folder.filePath(QStringLiteral("link.bin"))));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("dir.bin")));
    QString error;
    EXPECT_FALSE(installerfile::save(folder.path(), QStringLiteral("link.bin"), "x", error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(installerfile::save(folder.path(), QStringLiteral("dir.bin"), "x", error));
    EXPECT_TRUE(QDir(folder.filePath(QStringLiteral("dir.bin"))).exists());
    EXPECT_FALSE(installerfile::save(QString(), QStringLiteral("a"), "x", error)) << "no private folder";
    // A name containing a separator is refused, not treated as a subfolder.
    EXPECT_FALSE(installerfile::save(folder.path(), QStringLiteral("a/b"), "x", error));
}

} // namespace
