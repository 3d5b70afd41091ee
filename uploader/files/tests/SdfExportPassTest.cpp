// The SDF export over records: names, progress, termination, failures, and the files read back.
#include "files/SdfExportPass.h"

#include "files/SdfReader.h"
#include "shell/common/TCommon.h"
#include "testsupport/ZipFixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::listTree;

namespace {

// These tests run the export pass on a temporary folder and check its return code, its progress
// calls, the resulting file names and the contents read back. Records are built by nesting
// helpers: a plain record holds a start, RR values and their sum as duration, and a wrapper adds
// 8-bit or 16-bit samples. The fixture hands the pass a pointer to its own record list, so a test
// fills that list and then runs. Start times decide the file names, which is why several tests
// pick starts that collide.
IbiDataElement record(TDateTime start, std::vector<std::uint16_t> rr) {
    IbiDataElement element;
    element.start = start;
    *element.rr = std::move(rr);
    element.duration = rrSum(*element.rr);
    return element;
}

// The 500 samples stay inside the signed 8-bit range: x runs from -100 to 99, y from 0 to 6 and z
// from -49 to 0. Sample 250, for example, is (-50, 5, 0).
IbiDataElement withAcc8(IbiDataElement element, std::int32_t g, double interval) {
    element.gScale = g;
    element.accInterval = interval;
    for (int i = 0; i < 500; ++i)
        element.acc8Samples->push_back(
            {std::int8_t(i % 200 - 100), std::int8_t(i % 7), std::int8_t(-(i % 50))});
    return element;
}

// The x values run from -15000 to 14940 in steps of 60, far outside 8 bits, so samples narrowed to
// a byte on the way would not compare equal after reading back.
IbiDataElement withAcc16(IbiDataElement element, std::int32_t g, double interval) {
    element.acc16bit = true;
    element.gScale = g;
    element.accInterval = interval;
    for (int i = 0; i < 500; ++i)
        element.acc16Samples->push_back(
            {std::int16_t(i * 60 - 15000), std::int16_t(-i), std::int16_t(i % 9)});
    return element;
}

// The 250 ms are there on purpose: file names and the STARTTIME line carry whole seconds only, so
// they must drop out of both.
const TDateTime start1 = TDateTime::encode(2015, 9, 11, 7, 5, 30, 250);
const TDateTime start2 = TDateTime::encode(2015, 9, 11, 9, 0, 0);
// The last second of a day: rounding it up would move the name and the start to the 13th.
const TDateTime start3 = TDateTime::encode(2015, 9, 12, 23, 59, 59);

class SdfExport : public ::testing::Test {
protected:
    // The pass gets the address of the list, not its contents, so assigning to items_ later in a
    // test is enough to change what is exported.
    void SetUp() override {
        pass_.items = &items_;
        pass_.folder = dir_.path();
        pass_.prefix = "P";
        pass_.OnProgress = [this](const double& progress) { progress_.push_back(progress); };
    }
    int run() { return pass_.run(hooks_); }
    QString path(const QString& name) const { return dir_.path() + "/" + name; }

    QTemporaryDir dir_;
    std::vector<IbiDataElement> items_;
    SdfExportPass pass_;
    WorkerHooks hooks_;
    std::vector<double> progress_;
};

// With no records the only progress call is the opening 0.0; no closing 100 follows.
TEST_F(SdfExport, EmptyListReportsOnceAndWritesNothing) {
    EXPECT_EQ(run(), SdfExportPass::Finished);
    EXPECT_EQ(progress_, std::vector<double>{0.0});
    EXPECT_TRUE(listTree(dir_.path()).empty());
}

TEST_F(SdfExport, OneFileSetPerRecordWithProgress) {
    // One record without samples, one with 8-bit and one with 16-bit samples: the first gives a
    // lone .sdf, the others an .sdf and a .csv.zip each, five files in all.
    items_ = {record(start1, {812, 798}), withAcc8(record(start2, {800}), 4, 0.04),
              withAcc16(record(start3, {700}), 8, 0.02)};
    EXPECT_EQ(run(), SdfExportPass::Finished);
    // One call at the start and one after each of the three records: 0, 33.333, 66.667 and 100.
    // The last must be exactly 100, the thirds only near.
    ASSERT_EQ(progress_.size(), 4u);
    EXPECT_EQ(progress_[0], 0.0);
    EXPECT_NEAR(progress_[1], 33.333, 0.001);
    EXPECT_NEAR(progress_[2], 66.667, 0.001);
    EXPECT_EQ(progress_[3], 100.0);
    EXPECT_EQ(pass_.progress(), 100.0);
    EXPECT_EQ(listTree(dir_.path()),
              (std::vector<std::string>{"P_11_09_2015_07_05_30.sdf", "P_11_09_2015_09_00_00.csv.zip",
                                        "P_11_09_2015_09_00_00.sdf", "P_12_09_2015_23_59_59.csv.zip",
                                        "P_12_09_2015_23_59_59.sdf"}));
    // Compared byte for byte, so CR LF line ends, the dot before the seconds and the empty
    // sections are all fixed here.
    EXPECT_EQ(
        testsupport::readFile(path("P_11_09_2015_07_05_30.sdf")),
        "[HEADER]\r\nNOTES=\r\nSTARTTIME=11.09.2015 07:05.30\r\n[POINTS]\r\n[CUSTOM1]\r\n812\r\n798\r\n");
}

TEST_F(SdfExport, EmptyPrefixAndSameSecondStarts) {
    pass_.prefix.clear();
    // Half a second is 0.5 / 86400 of a day. It turns 30.250 s into 30.750 s, still second 30, so
    // all three records want the same name and the later two get _2 and _3.
    items_ = {record(start1, {1}), record(start1 + TDateTime(0.5 / 86400), {2}), record(start1, {3})};
    EXPECT_EQ(run(), SdfExportPass::Finished);
    EXPECT_EQ(listTree(dir_.path()),
              (std::vector<std::string>{"_11_09_2015_07_05_30.sdf", "_11_09_2015_07_05_30_2.sdf",
                                        "_11_09_2015_07_05_30_3.sdf"}));
    // A later export in the same run does not replace them either.
    items_ = {record(start1, {4})};
    EXPECT_EQ(run(), SdfExportPass::Finished);
    EXPECT_TRUE(QFileInfo::exists(path("_11_09_2015_07_05_30_4.sdf")));
    TDateTime start;
    std::vector<std::uint16_t> rr;
    QString notes;
    // The first file must still hold its own value 1, not one from a record that came later with
    // the same stamp.
    ASSERT_EQ(SdfReader::parseSdfFile(path("_11_09_2015_07_05_30.sdf"), start, rr, notes), 0);
    EXPECT_EQ(rr, std::vector<std::uint16_t>{1});
}

// Files an earlier run of the program (or the user) left under a record's names stay as they
// were: the record takes the next name that no file of any of its kinds has.
TEST_F(SdfExport, FilesOnTheDiskKeepTheirNames) {
    const QByteArray earlier("an earlier run's");
    // Each entry blocks a name in another way: the first record finds its plain name and _2 taken
    // and gets _3, the second is blocked by an archive alone, and the third by an unzipped .csv
    // although it has no samples itself.
    const QStringList onDisk{"P_11_09_2015_07_05_30.sdf", "P_11_09_2015_07_05_30_2.sdf",
                             "P_11_09_2015_09_00_00.csv.zip", "P_12_09_2015_23_59_59.csv"};
    for (const QString& name : onDisk)
        ASSERT_TRUE(testsupport::writeFile(path(name), earlier));
    items_ = {record(start1, {812}), withAcc8(record(start2, {800}), 4, 0.04), record(start3, {700})};
    EXPECT_EQ(run(), SdfExportPass::Finished);
    // Both files of a record share one suffix, and the .sdf is listed before its archive.
    EXPECT_EQ(pass_.writtenFiles(),
              (QStringList{path("P_11_09_2015_07_05_30_3.sdf"), path("P_11_09_2015_09_00_00_2.sdf"),
                           path("P_11_09_2015_09_00_00_2.csv.zip"), path("P_12_09_2015_23_59_59_2.sdf")}));
    for (const QString& name : onDisk)
        EXPECT_EQ(testsupport::readFile(path(name)), earlier) << name.toStdString();
    TDateTime start;
    std::vector<std::uint16_t> rr;
    QString notes;
    ASSERT_EQ(SdfReader::parseSdfFile(path("P_11_09_2015_07_05_30_3.sdf"), start, rr, notes), 0);
    EXPECT_EQ(rr, std::vector<std::uint16_t>{812});
}

TEST_F(SdfExport, PreparedArchivesKeepTheirNamesAndAFailedOneIsWrittenAgain) {
    items_ = {withAcc16(record(start1, {900}), 8, 0.02), withAcc8(record(start2, {800}), 4, 0.04)};
    std::vector<QString> bases;
    // The pass takes the base name from this callback instead of forming its own, which the Q
    // prefix shows, since the fixture's prefix is P.
    pass_.preparedArchive = [&](const IbiDataElement& item) {
        PreparedArchive prepared;
        prepared.base = SdfExportPass::claimBasePath(dir_.path(), "Q", item.start);
        bases.push_back(prepared.base);
        // Only the 16-bit record gets an archive. The other returns a base with a null archive,
        // standing for a failed preparation, and the pass must then write that archive itself
        // under the same base.
        if (item.acc16bit) {
            CSVExporter header;
            header.path = prepared.base + ".csv";
            header.is16Bit = true;
            header.samplePeriod = item.accInterval;
            prepared.archive = std::make_unique<CsvArchiveStream>(header);
            prepared.archive->append(*item.acc16Samples);
        }
        return std::optional<PreparedArchive>(std::move(prepared));
    };
    EXPECT_EQ(run(), SdfExportPass::Finished);
    ASSERT_EQ(bases.size(), 2u);
    EXPECT_EQ(listTree(dir_.path()),
              (std::vector<std::string>{"Q_11_09_2015_07_05_30.csv.zip", "Q_11_09_2015_07_05_30.sdf",
                                        "Q_11_09_2015_09_00_00.csv.zip", "Q_11_09_2015_09_00_00.sdf"}));
    // More than 100 uncompressed bytes in the first entry shows that sample rows arrived,
    // whichever side wrote the archive.
    for (const QString& base : bases)
        EXPECT_GT(testsupport::listZip(base + ".csv.zip").at(0).uncompressedSize, 100u);
}

TEST_F(SdfExport, TerminateRequestBetweenRecords) {
    items_ = {record(start1, {1}), record(start2, {2}), record(start3, {3})};
    // The request turns true once two progress calls are in, the opening 0.0 and the one after the
    // first record. So exactly one file is written, and the result is still Finished.
    hooks_.terminated = [this] { return progress_.size() >= 2; };
    EXPECT_EQ(run(), SdfExportPass::Finished);
    EXPECT_EQ(listTree(dir_.path()), std::vector<std::string>{"P_11_09_2015_07_05_30.sdf"});
}

TEST_F(SdfExport, MissingFolderIsReportedAsFailure) {
    pass_.folder = path("missing");
    items_ = {record(start1, {1}), withAcc8(record(start2, {2}), 4, 0.04)};
    EXPECT_EQ(run(), SdfExportPass::SomeFilesFailed);
    // The second record's two files are listed as well, so a failure does not end the pass;
    // progress also still gets its call for each record. The folder is not created.
    EXPECT_EQ(pass_.failedFiles(), (QStringList{path("missing/P_11_09_2015_07_05_30.sdf"),
                                                path("missing/P_11_09_2015_09_00_00.sdf"),
                                                path("missing/P_11_09_2015_09_00_00.csv.zip")}));
    EXPECT_EQ(progress_.size(), 3u);
    EXPECT_TRUE(listTree(dir_.path()).empty());
}

TEST_F(SdfExport, ExportedFilesReadBackEqual) {
    // The RR values include a 0, which the export leaves out, and 65535, the largest 16-bit value.
    // A period of one third has no exact decimal form, so the CSV must carry enough digits to
    // restore it. The last record has neither RR values nor samples.
    items_ = {withAcc8(record(start1, {812, 0, 65535, 798}), 4, 0.04),
              withAcc16(record(start2, {900, 901}), 8, 1.0 / 3.0), record(start3, {})};
    ASSERT_EQ(run(), SdfExportPass::Finished);
    for (const IbiDataElement& item : items_) {
        const QString base = SdfExportPass::basePath(dir_.path(), "P", item.start);
        // Seeded with a date that no record has, so the check below passes only if the parser sets
        // the start.
        TDateTime start = TDateTime::encode(1900, 1, 1);
        std::vector<std::uint16_t> rr;
        QString notes;
        ASSERT_EQ(SdfReader::parseSdfFile(base + ".sdf", start, rr, notes), 0);
        // Integer division cuts both sides to whole seconds, because the file does not keep the
        // first record's 250 ms.
        EXPECT_EQ(start.toMilliseconds() / 1000, item.start.toMilliseconds() / 1000);
        std::vector<std::uint16_t> expectedRr;
        std::copy_if(item.rr->begin(), item.rr->end(), std::back_inserter(expectedRr),
                     [](auto v) { return v != 0; });
        EXPECT_EQ(rr, expectedRr);
        EXPECT_TRUE(notes.isEmpty());

        const bool hasSamples = !item.acc8Samples->empty() || !item.acc16Samples->empty();
        EXPECT_EQ(QFileInfo::exists(base + ".csv.zip"), hasSamples);
        EXPECT_FALSE(QFileInfo::exists(base + ".csv"));
        if (!hasSamples)
            continue;
        const QString out = dir_.path() + "/out";
        // Emptied for each record, so a CSV unpacked for the previous one cannot be read by
        // mistake.
        QDir(out).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(out));
        ASSERT_TRUE(TCommon::unzipFile(base + ".csv.zip", out));
        bool is16Bit = false;
        std::vector<AccData8bit> acc8;
        std::vector<AccData16bit> acc16;
        double period = -1.0;
        std::int32_t g = -1;
        const QString csv = out + "/" + QFileInfo(base).fileName() + ".csv";
        ASSERT_TRUE(SdfReader::parseAccelerationCsv(csv, is16Bit, acc8, acc16, period, g));
        EXPECT_EQ(is16Bit, item.acc16bit);
        EXPECT_EQ(g, item.gScale);
        EXPECT_DOUBLE_EQ(period, item.accInterval);
        // Both lists are compared for each record: the one of the other sample width must stay
        // empty.
        EXPECT_EQ(acc8, *item.acc8Samples);
        EXPECT_EQ(acc16, *item.acc16Samples);
    }
}

} // namespace
