// What the program's start does to the folders it writes to before its windows exist.
#include "program/DesktopProgram.h"
#include "program/mainwindow/TFormMain.h"
#include "shell/options/DBApi.h"
#include "testsupport/AbandonedParts.h"
#include "testsupport/ProgramOptions.h"
#include "testsupport/ZipFixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Parts that killed writers left in the folder last saved into offline (a folder the user chose)
// and in the files root are gone when the windows are made; the users' files there whose names
// only look like parts stay.
TEST(ProgramStart, RemovesThePartsOfKilledWritersAndKeepsFilesNamedLikeParts) {
    const testsupport::ProgramOptions options;
    const QTemporaryDir root;
    const QTemporaryDir saved;
    // Both folders as the user chose them in the options and the offline save.
    dbApi().setString(QStringLiteral("PersonalFileSystemRootDir"), root.path());
    dbApi().setString(QStringLiteral("OfflineSaveDir"), saved.path());
    std::vector<std::string> before[2];
    const QString folders[] = {root.path(), saved.path()};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "the files root" : "the folder saved into");
        testsupport::writeFilesNamedLikeParts(folders[i]);
        before[i] = testsupport::listTree(folders[i]);
        testsupport::killWhileWriting(folders[i] + "/rows.sdf");
        ASSERT_EQ(testsupport::namesAdded(before[i], testsupport::listTree(folders[i])).size(), 1u);
    }

    DesktopProgram program;
    program.createWindows();
    EXPECT_TRUE(FormMain);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "the files root" : "the folder saved into");
        const auto after = testsupport::listTree(folders[i]);
        EXPECT_EQ(testsupport::namesAdded(after, before[i]), std::vector<std::string>{})
            << "gone from the user's files";
        for (const std::string& name : testsupport::namesAdded(before[i], after))
            EXPECT_EQ(name.find(".zeredira-part-"), std::string::npos) << name;
    }
    program.destroyWindows();
}
