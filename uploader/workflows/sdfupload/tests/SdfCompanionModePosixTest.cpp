// A plain companion its reader may not read, by POSIX file modes.
#include "SdfFixtures.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/OwnerAccessOnly.h"
#include "workflows/sdfupload/SdfFileReading.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

class SdfCompanionMode : public ::testing::Test, protected SdfFixtures {};

// Mode 000: the measurement is refused, never sent without its acceleration. Root, who reads
// through any mode, reads it in a child process without that privilege.
TEST_F(SdfCompanionMode, UnreadablePlainCompanionRefusesTheFile) {
    const QString sdf = writeSdf("m.sdf", exampleStart(), beats(160));
    ASSERT_TRUE(writePlainCompanion(sdf, samples16(10), 4, 0.04));
    const auto everyoneReads = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), everyoneReads | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                      QFileDevice::ExeOther));
    ASSERT_TRUE(QFile::setPermissions(sdf, everyoneReads));
    ASSERT_TRUE(QFile::setPermissions(path("m.csv"), QFileDevice::Permissions()));
    EXPECT_EQ(
        testsupport::runTestInChild("SdfCompanionModeChild.DISABLED_UnreadablePlainCompanionRefusesTheFile",
                                    {{"UNREADABLE_COMPANION_SDF", sdf.toStdString()}}),
        0);
}

// Runs only in a child started with UNREADABLE_COMPANION_SDF set.
TEST(SdfCompanionModeChild, DISABLED_UnreadablePlainCompanionRefusesTheFile) {
    ASSERT_EQ(testsupport::keepOwnerAccessOnly(), "");
    const QString sdf = qEnvironmentVariable("UNREADABLE_COMPANION_SDF");
    ASSERT_TRUE(QFile(sdf).open(QIODevice::ReadOnly)) << "the SDF file is not readable here";
    ASSERT_FALSE(QFile(sdfupload::companionCsvPath(sdf)).open(QIODevice::ReadOnly))
        << "the companion is readable here";
    const auto reading = sdfupload::readSdfFile(sdf, {});
    EXPECT_EQ(reading.result, sdfupload::FileReadingResult::CompanionCannotOpen);
    EXPECT_TRUE(reading.record.rr->empty());
}

} // namespace
