#include "platform/core/ProgramFolders.h"
#include "testsupport/EnvScope.h"
#include "testsupport/QStringPrinting.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace programfolders;
using testsupport::EnvScope;

// The folders on Windows: the state in Data\ beside the program unless ZEREDIRA_HOME names
// another, the personal files on the program's drive. Neither HOME nor the user's profile moves
// them.
namespace {

TEST(ProgramFolders, StateRootIsTheProgramFolderUnlessZerediraHomeIsSet) {
    const QString program = programDir();
    const struct {
        const char* zerediraHome;
        QString stateRoot;
    } cases[] = {
        {nullptr, program},
        {"", program},
        {"D:\\Zeredira\\State\\", QStringLiteral("D:/Zeredira/State")},
        {"E:/shared/zeredira/", QStringLiteral("E:/shared/zeredira")},
    };
    EnvScope home("HOME", "C:\\Users\\tester");
    EnvScope profile("USERPROFILE", "C:\\Users\\tester");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zerediraHome ? c.zerediraHome : "unset");
        EnvScope zerediraHome("ZEREDIRA_HOME", c.zerediraHome);
        EXPECT_EQ(stateRoot(), c.stateRoot);
        EXPECT_EQ(dataDir(), c.stateRoot + QStringLiteral("/Data"));
    }
}

TEST(ProgramFolders, FilesRootIsOnTheProgramsDrive) {
    const QString drive = programDir().section(u'/', 0, 0);
    ASSERT_EQ(drive.size(), 2) << qPrintable(programDir());
    ASSERT_EQ(drive.at(1), u':');
    EnvScope home("HOME", "C:\\Users\\tester");
    EnvScope profile("USERPROFILE", "C:\\Users\\tester");
    EXPECT_EQ(defaultFilesRoot(), drive + QStringLiteral("/Havelmoor Files"));
}

} // namespace
