#include "platform/core/ProgramFolders.h"
#include "shell/common/TCommon.h"
#include "testsupport/EnvScope.h"
#include "testsupport/SkipOnWindows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// HOME and the state root inside a temporary folder (on Linux HOME holds the default files root).
class TCommonFolders : public ::testing::Test {
protected:
    QString under(const QString& relative) const { return dir_.path() + "/" + relative; }
    void makeFile(const QString& path) const {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir dir_;
    testsupport::EnvScope home_{"HOME", dir_.path().toStdString()};
    testsupport::EnvScope state_{"ZEREDIRA_HOME", (dir_.path() + "/state").toStdString()};
    TCommon common_;
};

TEST_F(TCommonFolders, ProgramDataAndTempFolders) {
    const QStringList names{QStringLiteral("tcommon_tests"), QStringLiteral("tcommon_tests.exe")};
    EXPECT_FALSE(QDir(TCommon::getApplicationDir()).entryList(names, QDir::Files).isEmpty());
    EXPECT_EQ(TCommon::getDataDir(), under("state/Data"));
    const QString temp = TCommon::getTempDir();
    EXPECT_TRUE(QFileInfo(temp).isDir()) << qPrintable(temp);
    EXPECT_FALSE(temp.endsWith(u'/'));
}

TEST_F(TCommonFolders, FilesRootFromTheOptionOrTheDefault) {
    SKIP_ON_WINDOWS("the default files root is on the program's drive (platform_folder_tests)");
    EXPECT_EQ(common_.getFilesRootDir(), under("Havelmoor Files"));
    EXPECT_TRUE(QFileInfo(under("Havelmoor Files")).isDir());

    QString option = under("chosen/root//");
    common_.setFilesRootOption([&option] { return option; });
    EXPECT_EQ(common_.getFilesRootDir(), under("chosen/root"));
    EXPECT_TRUE(QFileInfo(under("chosen/root")).isDir());

    option.clear();
    EXPECT_EQ(common_.getFilesRootDir(), under("Havelmoor Files"));
}

TEST_F(TCommonFolders, UserBackupFolderNames) {
    struct Case {
        QString displayName;
        std::int64_t id;
        QString folder;
    } cases[] = {
        {"Matti Meikäläinen", 7, "Matti Meikäläinen"},
        {"  \tAnna\x01 ", 1, "Anna"},
        {"     ", 42, "User 42"},
        {"", 43, "User 43"},
        {"a:b", 5, "User 5"},
        {"a/b", 6, "User 6"},
        {"..", 9, "User 9"},
        {"abcdefghijklmnopqrstuvwxyz0123456789ABCD", 10, "abcdefghijklmn...z0123456789ABCD"},
        // Names in any alphabet stay as they are; a fullwidth solidus is a letter, not a separator.
        {"Čoarvi Áilu", 11, "Čoarvi Áilu"},
        {"Дмитрий", 12, "Дмитрий"},
        {"..／..／esc", 13, "..／..／esc"},
        // Names Windows changes or takes for a device: never another person's folder.
        {"Aho.", 14, "User 14"},
        {"CON", 15, "User 15"},
        {"nul.txt", 16, "User 16"},
        {"LPT1", 17, "User 17"},
        {"COM¹", 18, "User 18"},
        // The fallback's form belongs to the person with that number only.
        {"User 5", 19, "User 19"},
        {"user 20", 20, "User 20"},
        {"User 5 Aho", 21, "User 5 Aho"},
        {"User 0 0123456789abcdef", 22, "User 22"},
        // Number 0, the single-recorder flow's own account: the name's digest keeps accounts apart.
        {"Aho.", 0, "User 0 26705c8ad6516ad5"},
        {"CON", 0, "User 0 0ba0f119aa5d684b"},
    };
    common_.setFilesRootOption([this] { return under("Havelmoor Files"); });
    for (const auto& c : cases) {
        const QString expected = under("Havelmoor Files/Havelmoor Zeredira/" + c.folder + "/Loaded RR files");
        EXPECT_EQ(common_.getUserBackupDir(c.displayName, c.id).toStdString(), expected.toStdString());
        EXPECT_TRUE(QFileInfo(expected).isDir()) << qPrintable(expected);
    }
}

// Names that one system could merge into one folder (Windows drops a trailing dot, compares
// without case and takes devices for files) get folders of their own: a file written for one
// person is never found in another's folder.
TEST_F(TCommonFolders, PeopleWhoseNamesWindowsWouldMergeGetFoldersOfTheirOwn) {
    common_.setFilesRootOption([this] { return under("Havelmoor Files"); });
    const QString aho = common_.getUserBackupDir("Aho", 1);
    const QStringList others{common_.getUserBackupDir("Aho.", 2), common_.getUserBackupDir("User 1", 3),
                             common_.getUserBackupDir("Coarvi Áilu", 4), common_.getUserBackupDir("aho", 7),
                             common_.getUserBackupDir("čoarvi áilu", 8)};
    const QString coarvi = common_.getUserBackupDir("Čoarvi Áilu", 5);
    makeFile(aho + "/written.txt");
    makeFile(coarvi + "/written.txt");
    for (const QString& folder : others) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_FALSE(QFileInfo::exists(folder + "/written.txt"));
    }
    // The first spelling keeps its folder; the person of another spelling keeps theirs.
    EXPECT_EQ(common_.getUserBackupDir("Aho", 1), aho);
    EXPECT_EQ(common_.getUserBackupDir("aho", 7), others[3]);
    for (const QString& device : {QStringLiteral("CON"), QStringLiteral("aux.txt")}) {
        const QString folder = common_.getUserBackupDir(device, 6);
        EXPECT_TRUE(folder.endsWith("/User 6/Loaded RR files")) << qPrintable(folder);
        EXPECT_TRUE(QFileInfo(folder).isDir());
    }
}

const QString firstMikko = QStringLiteral("mikko.korhonen.1@kaupunki.example.fi");
const QString secondMikko = QStringLiteral("mikko.korhonen.2@kaupunki.example.fi");
const QString mikkosCut = QStringLiteral("mikko.korhonen...unki.example.fi");

struct Person {
    QString name;
    std::int64_t id;
    QString folder; // under the program's folder of the files root
};

// People whose names trim or cut to one folder, asking in this order: each gets a folder of their
// own and keeps it, so that a backup written for one is never among another's.
TEST_F(TCommonFolders, PeopleWhoseNamesTrimOrCutToOneFolderGetFoldersOfTheirOwn) {
    const struct {
        QString what;
        std::vector<Person> people;
    } groups[] = {
        {"a trailing blank", {{"Aho", 1, "Aho"}, {"Aho ", 2, "User 2"}}},
        {"a trailing blank first", {{"Aho ", 2, "Aho"}, {"Aho", 1, "User 1"}}},
        {"the same name", {{"Aho", 1, "Aho"}, {"Aho", 2, "User 2"}}},
        {"names cut alike", {{firstMikko, 3, mikkosCut}, {secondMikko, 4, "User 4"}}},
        {"accounts known by name, cut alike",
         {{firstMikko, 0, mikkosCut}, {secondMikko, 0, "User 0 ac70758c5a7764d3"}}},
        {"accounts known by name, both sent on",
         {{"Aho", 5, "Aho"}, {"Aho", 0, "User 0 f9a0be199ffa4d79"}, {"Aho ", 0, "User 0 26705e8ad6516e3b"}}},
    };
    for (const auto& group : groups) {
        SCOPED_TRACE(group.what.toStdString());
        const QString root = under(group.what);
        common_.setFilesRootOption([root] { return root; });
        // Each person's backup is named by their place in the group.
        const auto backupOf = [](std::size_t place) { return std::to_string(place) + ".sdf"; };
        for (std::size_t place = 0; place < group.people.size(); ++place) {
            const Person& person = group.people[place];
            const QString folder = common_.getUserBackupDir(person.name, person.id);
            EXPECT_EQ(folder.toStdString(),
                      (root + "/Havelmoor Zeredira/" + person.folder + "/Loaded RR files").toStdString());
            makeFile(folder + "/" + QString::fromStdString(backupOf(place)));
        }
        for (std::size_t place = group.people.size(); place-- > 0;) {
            const Person& person = group.people[place];
            const QDir folder(common_.getUserBackupDir(person.name, person.id));
            EXPECT_EQ(folder.entryList(QDir::Files).join(u'|').toStdString(), backupOf(place))
                << qPrintable(folder.path());
        }
    }
}

// Folders made before they recorded whose they are ("Aho" and the cut folder of two long e-mail
// names, each with an older backup), asked for in this order: only the person whose name is exactly
// the folder's as the file system lists it takes one, with the backups in it, whoever asks first.
// Another whose name trims, cuts or (where names compare without case) folds to it, or whose
// folder cannot be made ("Anna" is a file), gets a folder of their own.
TEST_F(TCommonFolders, AFolderWithoutARecordGoesOnlyToThePersonOfExactlyItsName) {
    const QStringList olderFolders{QStringLiteral("Aho"), mikkosCut};
    const auto prepare = [&](const QString& people) {
        for (const QString& older : olderFolders) {
            ASSERT_TRUE(QDir().mkpath(people + older + "/Loaded RR files"));
            makeFile(people + older + "/Loaded RR files/older.sdf");
        }
        makeFile(people + "Anna");
    };
    // Where names compare without case (Windows, a FAT volume) "aho" finds the folder of "Aho".
    prepare(under("probe/"));
    const bool namesFoldCase = QFileInfo::exists(under("probe/AHO"));
    const struct {
        QString what;
        std::vector<Person> people;
    } groups[] = {
        {"the exact names",
         {{"Aho", 1, "Aho"}, {"Aho ", 2, "User 2"}, {"Aho", 3, "User 3"}, {mikkosCut, 5, mikkosCut}}},
        {"a trailing blank first", {{"Aho ", 2, "User 2"}, {"Aho", 1, "Aho"}}},
        {"another letter case first", {{"aho", 7, namesFoldCase ? "User 7" : "aho"}, {"Aho", 1, "Aho"}}},
        {"names cut alike first",
         {{secondMikko, 4, "User 4"}, {firstMikko, 3, "User 3"}, {mikkosCut, 5, mikkosCut}}},
        {"accounts known by name, cut alike",
         {{secondMikko, 0, "User 0 ac70758c5a7764d3"}, {firstMikko, 0, "User 0 650628bf97602326"}}},
        {"a file holds the folder's name", {{"Anna", 1, "User 1"}}},
    };
    for (const auto& group : groups) {
        SCOPED_TRACE(group.what.toStdString());
        const QString root = under(group.what);
        const QString people = root + "/Havelmoor Zeredira/";
        prepare(people);
        common_.setFilesRootOption([root] { return root; });
        const auto backupsOf = [&](std::size_t place) {
            const QString own = QString::number(place) + ".sdf";
            return olderFolders.contains(group.people[place].folder) ? own + "|older.sdf" : own;
        };
        for (std::size_t place = 0; place < group.people.size(); ++place) {
            const Person& person = group.people[place];
            SCOPED_TRACE(person.name.toStdString());
            const QString folder = common_.getUserBackupDir(person.name, person.id);
            EXPECT_EQ(folder.toStdString(), (people + person.folder + "/Loaded RR files").toStdString());
            makeFile(folder + "/" + QString::number(place) + ".sdf");
        }
        // Each keeps their folder: their own backup, and the older ones only in the exact name's.
        for (std::size_t place = group.people.size(); place-- > 0;) {
            const Person& person = group.people[place];
            const QDir folder(common_.getUserBackupDir(person.name, person.id));
            EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name).join(u'|').toStdString(),
                      backupsOf(place).toStdString())
                << qPrintable(folder.path());
        }
    }
}

TEST_F(TCommonFolders, AFileWhereAFolderBelongsIsAClearFailure) {
    ASSERT_TRUE(QDir().mkpath(under("state")));
    makeFile(under("state/Data"));
    EXPECT_EQ(TCommon::getDataDir(), under("state/Data"));
    QString error;
    EXPECT_FALSE(programfolders::createFolder(TCommon::getDataDir(), &error));
    EXPECT_TRUE(error.contains(under("state/Data"))) << qPrintable(error);

    // A files root that is a file: the path comes back and the caller's file operation fails later.
    makeFile(under("blocked"));
    common_.setFilesRootOption([this] { return under("blocked"); });
    EXPECT_EQ(common_.getFilesRootDir(), under("blocked"));
    // The person's folder cannot be made, nor the fallback.
    EXPECT_EQ(common_.getUserBackupDir("Anna", 1),
              under("blocked/Havelmoor Zeredira/User 1/Loaded RR files"));
    EXPECT_TRUE(QFileInfo(under("blocked")).isFile());
}

} // namespace
