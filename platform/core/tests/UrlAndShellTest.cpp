/*
 * Checks which texts pass as web addresses and which targets the shell opener accepts. resolve()
 * turns an accepted target into a QUrl and gives nothing for a refused one; open() is called here
 * only with targets that must be refused, so the test starts no program.
 */
#include "platform/core/ShellOpener.h"
#include "platform/core/UrlCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The scheme may be in capitals and the host an IPv6 address in brackets, but a missing host or a
// blank in the host or path is refused.
TEST(UrlCheck, OnlyHttpAndHttpsWithAHost) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"https://service.havelmoor.example/Tollmere", true},
        {"http://127.0.0.1:8080/x", true},
        {"HTTPS://Host.example", true},
        {"http://[::1]:8443/", true},
        {"ftp://host/x", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https:///path", false},
        {"http://ho st/", false},
        {"https://host/a b", false},
        {"host.example/path", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(urlcheck::isValidUrl(QString::fromUtf8(c.text)), c.valid) << c.text;
}

TEST(ShellOpener, OpensWebAddressesAndExistingLocalFilesOnly) {
    QTemporaryDir dir;
    const QString file = dir.filePath("guide.pdf");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    EXPECT_EQ(shellopener::resolve("https://h.example/p"), QUrl("https://h.example/p"));
    EXPECT_EQ(shellopener::resolve(file), QUrl::fromLocalFile(file));
    // On Windows this form has backslashes; both spellings must give the same URL.
    EXPECT_EQ(shellopener::resolve(QDir::toNativeSeparators(file)), QUrl::fromLocalFile(file));
    EXPECT_EQ(shellopener::resolve(QUrl::fromLocalFile(file).toString()), QUrl::fromLocalFile(file));
    // "guide.pdf" is refused although such a file exists in the temporary folder: the name is
    // relative and does not say where.
    const char* refused[] = {"mailto:a@b.example", "javascript:alert(1)", "ftp://h/x",
                             "/no/such/file",      "guide.pdf",           "",
                             "smb://server/share"};
    for (const char* target : refused) {
        EXPECT_FALSE(shellopener::resolve(target)) << target;
        EXPECT_FALSE(shellopener::open(target)) << target;
    }
    // A file URL gets no exemption from the rule that the file must exist.
    EXPECT_FALSE(shellopener::resolve(QUrl::fromLocalFile(dir.filePath("missing.pdf")).toString()));
}

} // namespace
