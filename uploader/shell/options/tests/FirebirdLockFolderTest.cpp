#include "platform/core/ProgramFolders.h"
#include "shell/options/FirebirdEnvironment.h"
#include "testsupport/CannotRunHere.h"
#include "testsupport/OptionsDatabaseFixture.h"

#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using FirebirdDatabaseTest = testsupport::OptionsDatabaseFixture;

// The engine's locks go where lockFolderFor() says: below the runtime folder when it is private,
// else below the program's state folder (in the home folder, wherever that is).
TEST_F(FirebirdDatabaseTest, EngineLocksLiveInAFolderOfThisUser) {
    const char* lockFolder = std::getenv("FIREBIRD_LOCK");
    ASSERT_NE(lockFolder, nullptr);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (std::string(lockFolder) !=
        firebird::lockFolderFor(runtime ? runtime : "",
                                QFile::encodeName(programfolders::stateRoot()).toStdString()))
        CANNOT_RUN_HERE("FIREBIRD_LOCK was set from outside");
    // Not the engine's own default, which every user of the machine shares. The folder it is
    // made in may lie anywhere, /tmp included (a home folder there), as long as the lock folder
    // itself is this user's alone.
    EXPECT_NE(std::string(lockFolder), "/tmp/firebird");
    struct stat info {};
    ASSERT_EQ(::lstat(lockFolder, &info), 0);
    EXPECT_EQ(info.st_uid, ::getuid());
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

// A folder of this user with mode 0700, made in the test's folder, or a shape of it.
struct FolderShape {
    const char* what;
    mode_t mode;
    bool link;       // a link to such a folder instead
    bool otherOwner; // a folder with mode 0700 that another user owns
    bool missing;    // not made at all
};

// A folder with mode 0700 that is not this user's own. As root, one made here and given to
// nobody; as anyone else, a system folder of root's with that mode. Empty when there is none.
std::string foreignPrivateFolder(const std::string& made) {
    if (::getuid() == 0) {
        EXPECT_EQ(::mkdir(made.c_str(), 0700), 0);
        EXPECT_EQ(::chmod(made.c_str(), 0700), 0);
        EXPECT_EQ(::chown(made.c_str(), 65534, 65534), 0);
        return made;
    }
    for (const char* candidate : {"/root", "/var/cache/ldconfig", "/lost+found"}) {
        struct stat info {};
        if (::lstat(candidate, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid != ::getuid() &&
            (info.st_mode & 07777) == 0700)
            return candidate;
    }
    return {};
}

std::string makeShape(const QTemporaryDir& base, const FolderShape& shape) {
    const std::string real = QFile::encodeName(base.filePath(QStringLiteral("real"))).toStdString();
    const std::string path = QFile::encodeName(base.filePath(QStringLiteral("shape"))).toStdString();
    if (shape.missing)
        return path;
    if (shape.otherOwner)
        return foreignPrivateFolder(path);
    EXPECT_EQ(::mkdir(shape.link ? real.c_str() : path.c_str(), 0700), 0);
    EXPECT_EQ(::chmod(shape.link ? real.c_str() : path.c_str(), shape.mode), 0);
    if (shape.link) {
        EXPECT_EQ(::symlink(real.c_str(), path.c_str()), 0);
    }
    return path;
}

const FolderShape folderShapes[] = {
    {"private folder", 0700, false, false, false},
    {"missing", 0700, false, false, true},
    {"open to the group and others", 0755, false, false, false},
    {"open to others to write", 01777, false, false, false},
    {"link to a private folder", 0700, true, false, false},
    {"another user's private folder", 0700, false, true, false},
};

// Another local user who makes the folder first, or makes it open, or a link: the options are
// not opened over it.
TEST(LockFolder, RefusedUnlessItIsThisUsersOwnWithMode0700) {
    bool noForeignFolder = false;
    for (const FolderShape& shape : folderShapes) {
        SCOPED_TRACE(shape.what);
        QTemporaryDir base;
        const std::string path = makeShape(base, shape);
        if (path.empty()) {
            noForeignFolder = true;
            continue;
        }
        const bool sound = (shape.mode == 0700 && !shape.link && !shape.otherOwner);
        if (sound) {
            EXPECT_NO_THROW(firebird::ensurePrivateFolder(path));
            struct stat info {};
            ASSERT_EQ(::lstat(path.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0700u);
        } else {
            try {
                firebird::ensurePrivateFolder(path);
                ADD_FAILURE() << "accepted";
            } catch (const std::runtime_error& error) {
                EXPECT_EQ(std::string(error.what()), "The database lock folder " + path +
                                                         " is not a folder of this user with mode 0700");
            }
        }
    }
    if (noForeignFolder)
        CANNOT_RUN_HERE("no folder of another user with mode 0700 here");
}

// The runtime folder holds the locks only when it is the user's own with mode 0700.
TEST(LockFolder, InTheRuntimeFolderOnlyWhenItIsPrivate) {
    const std::string state = "/home/someone/.local/share/havelmoor-zeredira";
    bool noForeignFolder = false;
    for (const FolderShape& shape : folderShapes) {
        SCOPED_TRACE(shape.what);
        QTemporaryDir base;
        const std::string path = makeShape(base, shape);
        if (path.empty()) {
            noForeignFolder = true;
            continue;
        }
        const bool sound = (shape.mode == 0700 && !shape.link && !shape.otherOwner && !shape.missing);
        EXPECT_EQ(firebird::lockFolderFor(path, state),
                  sound ? path + "/havelmoor-zeredira-firebird" : state + "/FirebirdLocks");
    }
    EXPECT_EQ(firebird::lockFolderFor("", state), state + "/FirebirdLocks");
    EXPECT_EQ(firebird::lockFolderFor("relative/run", state), state + "/FirebirdLocks");
    if (noForeignFolder)
        CANNOT_RUN_HERE("no folder of another user with mode 0700 here");
}

} // namespace
