// The part files' flushes reach the kernel: where it fails one, the commit fails. Linux only: the
// kernel is made to fail on one thread by a filter of its system calls.
#include "files/AtomicFileWriter.h"
#include "platform/os/DiskCallsPosix.h"
#include "testsupport/FailingDisk.h"
#include "testsupport/KernelFailingFlushes.h"
#include "testsupport/LackingFileSystem.h"
#include "testsupport/TemporaryFolder.h"
#include "testsupport/ZipFixture.h"

#include <QString>
#include <gtest/gtest.h>

using testsupport::KernelFlush;

// The flush calls the program keeps in its table are the system's own: a file's data flush and
// its folder's flush of the new name fail the commit when the kernel fails them, and no name is
// left behind, the part's or the target's.
TEST(PartFiles, AFlushTheKernelFailsFailsTheCommit) {
    for (const KernelFlush flush : {KernelFlush::FileData, KernelFlush::Folder}) {
        SCOPED_TRACE(flush == KernelFlush::FileData ? "fdatasync fails" : "fsync fails");
        const testsupport::TemporaryFolder folder;
        const QString path = QString::fromStdString(folder.path() + "/day.sdf");
        bool opened = false;
        bool committed = true;
        ASSERT_TRUE(testsupport::runWhileTheKernelFails(flush, [&] {
            AtomicFileWriter file(path);
            opened = file.isOpen();
            file.write("rows");
            committed = file.commit();
        })) << "no system call filter on this machine";
        EXPECT_TRUE(opened);
        EXPECT_FALSE(committed);
        EXPECT_TRUE(testsupport::listTree(QString::fromStdString(folder.path())).empty());
    }
}

namespace {

int markedFlush(int) {
    return 0;
}

int markedMove(const char*, const char*) {
    return 0;
}

} // namespace

// The seams beneath the part files put back the calls they found, not the system's: otherwise a
// row after them would try the system's calls in place of the program's own, whatever those are.
TEST(PartFiles, TheDiskSeamsPutBackWhatTheyFound) {
    auto& calls = lockedfiles::diskCalls();
    const auto dataSync = calls.dataSync.exchange(markedFlush);
    const auto folderSync = calls.folderSync.exchange(markedFlush);
    const auto renameNoReplace = calls.renameNoReplace.exchange(markedMove);
    const auto hardLink = calls.hardLink.exchange(markedMove);
    for (const auto failing :
         {testsupport::FailingDisk::Failing::DataFlush, testsupport::FailingDisk::Failing::FolderFlush}) {
        const testsupport::LackingFileSystem lacking(
            testsupport::LackingFileSystem::Lacking::RenameFlagAndLinks);
        const testsupport::FailingDisk disk(failing);
    }
    EXPECT_EQ(calls.dataSync.exchange(dataSync), markedFlush);
    EXPECT_EQ(calls.folderSync.exchange(folderSync), markedFlush);
    EXPECT_EQ(calls.renameNoReplace.exchange(renameNoReplace), markedMove);
    EXPECT_EQ(calls.hardLink.exchange(hardLink), markedMove);
}
