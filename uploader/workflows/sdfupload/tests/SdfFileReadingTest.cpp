// Reading and checking one SDF file for upload, with its acceleration companion.
#include "workflows/sdfupload/SdfFileReading.h"

#include "SdfFixtures.h"
#include "testsupport/WaitingPipe.h"
#include "testsupport/ZipFixture.h"

#include <QDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>

using sdfupload::FileReadingResult;
using sdfupload::readSdfFile;

namespace {

// Bytes that deflate cannot shrink, so an archive of them stays about as large as its content. The
// fixed seed gives the same bytes on each run, and the cast keeps the low 8 bits of each generated
// number.
QByteArray incompressible(int size) {
    std::mt19937 bytes(20150911);
    QByteArray data(size, '\0');
    for (char& byte : data)
        byte = char(bytes());
    return data;
}

// The measurement and its companion lie in dir, while extraction goes below tempRoot, a separate
// temporary folder. That lets a test check that extraction left nothing behind without the input
// files getting in the way.
class SdfFileReading : public ::testing::Test, protected SdfFixtures {
protected:
    sdfupload::SdfFileReading read(const QString& sdfPath) const {
        return readSdfFile(sdfPath, tempRoot.path());
    }

    // m.sdf of 160 beats, read with csv as its companion m.csv, plain or zipped.
    sdfupload::SdfFileReading readWithCompanion(const QByteArray& csv, bool zipped) {
        // Both forms are removed first because the callers' loops reuse one folder for plain and
        // zipped companions. A zip left from the case before would be read in place of the new
        // plain file.
        QFile::remove(path("m.csv"));
        QFile::remove(path("m.csv.zip"));
        const QString sdf = writeSdf("m.sdf", exampleStart(), beats(160));
        // An EXPECT, since a googletest ASSERT returns without a value and does not compile in a
        // function that returns one.
        EXPECT_TRUE(zipped ? testsupport::writeZip(path("m.csv.zip"), "m.csv", csv)
                           : testsupport::writeFile(path("m.csv"), csv));
        return read(sdf);
    }

    QTemporaryDir tempRoot;
};

// Each content is written to a file and read without a companion. A refused file must come back
// with no beats at all, so that a caller cannot send part of it by mistake.
TEST_F(SdfFileReading, ContentDecidesTheResult) {
    const QByteArray start = "[HEADER]\r\nSTARTTIME=11.09.2015 07:05.30\r\n";
    const QByteArray noStart = "[HEADER]\r\nNOTES=x\r\n";
    const QByteArray epochStart = "[HEADER]\r\nSTARTTIME=01.01.1900 00:00.00\r\n";
    // 120 beats of 1000 ms and one of the rest.
    auto rrSection = [](int lastBeat) {
        // The loop writes 119 beats of 1000 ms and lastBeat is the 120th. With 1000 the sum is
        // 120000 ms, the least that is accepted here; with 999 it is 119999 ms and the file is
        // refused.
        QByteArray rr = "[CUSTOM1]\r\n";
        for (int i = 0; i < 119; ++i)
            rr += "1000\r\n";
        return rr + QByteArray::number(lastBeat) + "\r\n";
    };
    // 200 beats of 800 ms, one of them written with a letter O for its zero.
    QByteArray mistyped = start + "[CUSTOM1]\r\n";
    for (int i = 0; i < 200; ++i)
        mistyped += i == 150 ? "8O0\r\n" : "800\r\n";
    const struct {
        const char* name;
        const char* fileName;
        QByteArray content;
        FileReadingResult expected;
        // Stays 0 in the cases whose refusal names no line.
        std::size_t line = 0;
    } cases[] = {
        {"empty", "empty.sdf", "", FileReadingResult::FormatError},
        {"not an SDF file, other extension", "notes.txt", "Dear diary,\r\nno beats today.\r\n",
         FileReadingResult::FormatError},
        {"RR values without a start", "rr-only.sdf", noStart + rrSection(1000),
         FileReadingResult::InvalidStartTime},
        {"start of 01.01.1900 00:00.00", "epoch.sdf", epochStart + rrSection(1000),
         FileReadingResult::InvalidStartTime},
        {"start without RR values", "start-only.sdf", start + "[CUSTOM1]\r\n",
         FileReadingResult::InvalidRrData},
        {"119999 ms", "short.sdf", start + rrSection(999), FileReadingResult::InvalidRrData},
        {"exactly 120000 ms", "enough.sdf", start + rrSection(1000), FileReadingResult::Uploaded},
        {"a UTF-8 byte order mark first", "marked.sdf", "\xEF\xBB\xBF" + start + rrSection(1000),
         FileReadingResult::Uploaded},
        {"a line longer than 999 characters", "long-line.sdf",
         start + rrSection(1000) + "800\t" + QByteArray(996, 'x') + "\r\n" + "800\r\n",
         FileReadingResult::LineTooLong, 124},
        {"a beat that does not read", "mistyped.sdf", mistyped, FileReadingResult::LineUnreadable, 154},
        {"a header line that does not read", "header.sdf", start + "no key\r\n" + rrSection(1000),
         FileReadingResult::LineUnreadable, 3},
        {"a long line and nothing of an SDF file", "junk.sdf", QByteArray(4096, '\xff'),
         FileReadingResult::FormatError},
        {"a beat with a stray minus", "minus.sdf", start + "[CUSTOM1]\r\n1000\r\n-1293\r\n" + rrSection(1000),
         FileReadingResult::NegativeRrValue, 5},
        {"a line of 999 characters", "line-at-the-bound.sdf",
         start + rrSection(1000).chopped(2) + "\t" + QByteArray(994, 'x') + "\r\n",
         FileReadingResult::Uploaded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writeText(c.fileName, c.content);
        ASSERT_FALSE(file.isEmpty());
        const auto reading = read(file);
        EXPECT_EQ(reading.result, c.expected);
        EXPECT_EQ(reading.line, c.line);
        EXPECT_FALSE(reading.stopped);
        if (c.expected == FileReadingResult::Uploaded) {
            // The STARTTIME text above is the same moment as exampleStart(), and each accepted
            // case holds 120 beats of 1000 ms, so one set of expectations fits them all.
            EXPECT_EQ(reading.record.start, exampleStart());
            EXPECT_EQ(reading.record.rr->size(), 120u);
            EXPECT_EQ(reading.record.duration, 120000);
        } else {
            EXPECT_TRUE(reading.record.rr->empty());
        }
    }
    // Missing, or no regular file: a pipe that no one writes to is refused at once, never waited on.
    const testsupport::WaitingPipe pipe(dir.path());
    ASSERT_FALSE(pipe.path().isEmpty());
    // After the missing file and the pipe comes the test's own folder, which exists but is no file
    // to read.
    for (const QString& file : {path("missing.sdf"), pipe.path(), dir.path()}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(read(file).result, FileReadingResult::CannotOpen);
    }
}

// Pins each result to the text shown in the window's list of skipped files. The ids run from text8
// to text25 without text11 to text13, which the window uses for its final messages.
TEST_F(SdfFileReading, ReasonsAreTheWindowsTexts) {
    // A file that was read properly has no reason, so its id is empty.
    EXPECT_EQ(reasonTextId(FileReadingResult::Uploaded), QString());
    EXPECT_EQ(reasonTextId(FileReadingResult::CannotOpen), "form_sdf_upload_text8");
    EXPECT_EQ(reasonTextId(FileReadingResult::FormatError), "form_sdf_upload_text9");
    EXPECT_EQ(reasonTextId(FileReadingResult::InvalidRrData), "form_sdf_upload_text10");
    EXPECT_EQ(reasonTextId(FileReadingResult::InvalidStartTime), "form_sdf_upload_text14");
    EXPECT_EQ(reasonTextId(FileReadingResult::CompanionRefused), "form_sdf_upload_text15");
    EXPECT_EQ(reasonTextId(FileReadingResult::CompanionNotExtracted), "form_sdf_upload_text16");
    EXPECT_EQ(reasonTextId(FileReadingResult::LineTooLong), "form_sdf_upload_text17");
    EXPECT_EQ(reasonTextId(FileReadingResult::LineUnreadable), "form_sdf_upload_text18");
    EXPECT_EQ(reasonTextId(FileReadingResult::TooManyRrValues), "form_sdf_upload_text19");
    EXPECT_EQ(reasonTextId(FileReadingResult::CompanionLineTooLong), "form_sdf_upload_text20");
    EXPECT_EQ(reasonTextId(FileReadingResult::CompanionLineUnreadable), "form_sdf_upload_text21");
    EXPECT_EQ(reasonTextId(FileReadingResult::CompanionSecondSeries), "form_sdf_upload_text22");
    EXPECT_EQ(reasonTextId(FileReadingResult::NegativeRrValue), "form_sdf_upload_text23");
    EXPECT_EQ(reasonTextId(FileReadingResult::CompanionSettingMissing), "form_sdf_upload_text24");
    EXPECT_EQ(reasonTextId(FileReadingResult::CompanionCannotOpen), "form_sdf_upload_text25");
}

// Just the last dot of the file name counts. Cutting at the last dot of the whole path would turn
// "/m/a.b/noext" into "/m/a.csv", and cutting at the first dot of the name would lose the ".1" of
// "x.1.SDF".
TEST_F(SdfFileReading, CompanionPathReplacesTheLastExtension) {
    EXPECT_EQ(sdfupload::companionCsvPath("/m/a.b/c.sdf"), "/m/a.b/c.csv");
    EXPECT_EQ(sdfupload::companionCsvPath("/m/a.b/noext"), "/m/a.b/noext.csv");
    EXPECT_EQ(sdfupload::companionCsvPath("/m/x.1.SDF"), "/m/x.1.csv");
}

TEST_F(SdfFileReading, ZippedCompanionIsReadFromAPrivateFolderAndNothingIsLeftBehind) {
    const QString sdf = writeSdf("walk.sdf", exampleStart(), beats(200), "not sent");
    ASSERT_TRUE(writeZippedCompanion(sdf, samples8(300), 4, 0.04));
    // A text file of the companion's name that the user keeps stays as it was; the archive's
    // content is the one read.
    const QString userCsv =
        writeText("walk.csv", "GSCALE;2G\r\nSAMPLING;10.00Hz\r\nSAMPLESIZE;8bit\r\n1;1;1;1\r\n");
    // Taken after all three input files are written, so the comparison below shows both a file
    // removed and a file added.
    const auto before = QDir(dir.path()).entryList(QDir::Files, QDir::Name);

    const auto reading = read(sdf);
    ASSERT_EQ(reading.result, FileReadingResult::Uploaded);
    const IbiDataElement& record = reading.record;
    // The archive and the user's text file differ in g scale (4 against 2), sampling (0.04 s
    // against 10 Hz, or 0.1 s) and number of samples (300 against 1), so these checks tell which
    // of the two was read.
    EXPECT_FALSE(record.acc16bit);
    EXPECT_EQ(record.gScale, 4);
    EXPECT_DOUBLE_EQ(record.accInterval, 0.04);
    EXPECT_EQ(*record.acc8Samples, samples8(300));
    // Samples go into the list of their own size; the other list exists but stays empty.
    EXPECT_TRUE(record.acc16Samples->empty());
    EXPECT_EQ(*record.rr, beats(200));

    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), before);
    EXPECT_EQ(testsupport::readFile(userCsv).left(9), "GSCALE;2G");
    // The private folder itself has to be gone, not just the CSV in it.
    EXPECT_TRUE(QDir(tempRoot.path()).isEmpty());
}

// Covers the 16-bit path as well, with settings unlike those of the zipped test.
TEST_F(SdfFileReading, PlainCompanionIsReadAndKept) {
    const QString sdf = writeSdf("run.sdf", exampleStart(), beats(200));
    ASSERT_TRUE(writePlainCompanion(sdf, samples16(50), 8, 0.02));
    const auto reading = read(sdf);
    ASSERT_EQ(reading.result, FileReadingResult::Uploaded);
    EXPECT_TRUE(reading.record.acc16bit);
    EXPECT_EQ(reading.record.gScale, 8);
    EXPECT_DOUBLE_EQ(reading.record.accInterval, 0.02);
    EXPECT_EQ(*reading.record.acc16Samples, samples16(50));
    // Unlike an extracted copy, this file belongs to the user and must survive the reading.
    EXPECT_TRUE(QFileInfo::exists(path("run.csv")));
}

// A companion whose reading stopped at a line would send part of its acceleration, or one of two
// series: the file is refused, naming the companion's line, as for a line of the SDF file itself.
TEST_F(SdfFileReading, CompanionStoppedAtALineRefusesTheFile) {
    const QByteArray keys = "GSCALE;4G\r\nSAMPLING;25.00Hz\r\nSAMPLESIZE;8bit\r\n";
    QByteArray rows;
    for (int i = 0; i < 1000; ++i)
        rows += QByteArray::number(i * 40) + ";1;2;3\r\n";
    const struct {
        const char* name;
        QByteArray csv;
        FileReadingResult expected;
        std::size_t line;
    } cases[] = {
        {"a line too long", keys + "0;1;2;3\r\n" + QByteArray(1000, '4') + "\r\n0;4;5;6\r\n",
         FileReadingResult::CompanionLineTooLong, 5},
        {"a row that does not read", keys + rows + "40000;1;2O;3\r\n" + rows,
         FileReadingResult::CompanionLineUnreadable, 1004},
        {"8-bit and 16-bit series", keys + rows + "SAMPLESIZE;14bit\r\n" + rows,
         FileReadingResult::CompanionSecondSeries, 1004},
        {"two g scales", keys + rows + "GSCALE;8G\r\n" + rows, FileReadingResult::CompanionSecondSeries,
         1004},
        {"not text at all", QByteArray("\x00\x01\x02\xff", 4), FileReadingResult::CompanionLineUnreadable, 1},
    };
    for (const auto& c : cases) {
        // Both forms have to give the same result and the same line, which counts within the CSV
        // even when it came out of an archive.
        for (const bool zipped : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (zipped ? ", zipped" : ", plain"));
            const auto reading = readWithCompanion(c.csv, zipped);
            EXPECT_EQ(reading.result, c.expected);
            EXPECT_EQ(reading.line, c.line);
            // The beats were fine and up to 1000 rows had been read before the stop, yet none of
            // it may remain in the record.
            EXPECT_TRUE(reading.record.rr->empty());
            EXPECT_TRUE(reading.record.acc8Samples->empty());
            EXPECT_TRUE(reading.record.acc16Samples->empty());
            EXPECT_TRUE(QDir(tempRoot.path()).isEmpty());
        }
    }
}

// The companion's samples are sent as their settings say, or the file is refused naming the cause
// and the line (for a setting that is missing, the companion's last): never sent with another
// sample size, nor without them. A companion without any sample leaves nothing out.
TEST_F(SdfFileReading, CompanionIsReadAsWrittenOrRefused) {
    QByteArray rows;
    for (int i = 0; i < 1000; ++i)
        rows += QByteArray::number(i * 40) + ";1;2;3\r\n";
    const QByteArray scale = "GSCALE;4G\r\n";
    const QByteArray rate = "SAMPLING;25.00Hz\r\n";
    const QByteArray size8 = "SAMPLESIZE;8bit\r\n";
    // A g scale must be a whole number, though it may be written as 2.0. Blanks around a sample
    // size are ignored, and 14bit samples land in the 16-bit list. A setting is held to the same
    // rules whether it stands before or after the rows it applies to.
    const struct {
        const char* name;
        QByteArray csv;
        FileReadingResult expected;
        std::size_t line = 0;
        // The numbers of 8-bit and 16-bit samples expected. Both stay 0 for a refused file and for
        // a companion without rows.
        std::size_t acc8 = 0, acc16 = 0;
    } cases[] = {
        {"8bit with a blank after it", scale + rate + "SAMPLESIZE;8bit \r\n" + rows,
         FileReadingResult::Uploaded, 0, 1000},
        {"14bit with blanks around it", scale + rate + "SAMPLESIZE; 14bit\t\r\n" + rows,
         FileReadingResult::Uploaded, 0, 0, 1000},
        {"a sample size no recorder writes", scale + rate + "SAMPLESIZE;12bit\r\n" + rows,
         FileReadingResult::CompanionLineUnreadable, 3},
        {"a g scale of 2.5", "GSCALE;2.5G\r\n" + rate + size8 + rows,
         FileReadingResult::CompanionLineUnreadable, 1},
        {"a g scale of 2.5 after the rows", size8 + rows + rate + "GSCALE;2.5G\r\n",
         FileReadingResult::CompanionLineUnreadable, 1003},
        {"a g scale of 2.0", "GSCALE;2.0G\r\n" + rate + size8 + rows, FileReadingResult::Uploaded, 0, 1000},
        {"a sample period of 0", scale + "SAMPLING;0us\r\n" + size8 + rows,
         FileReadingResult::CompanionLineUnreadable, 2},
        {"a sample period of 0 after the rows", size8 + rows + scale + "SAMPLING;0us\r\n",
         FileReadingResult::CompanionLineUnreadable, 1003},
        {"a UTF-8 byte order mark before GSCALE", "\xEF\xBB\xBF" + scale + rate + size8 + rows,
         FileReadingResult::Uploaded, 0, 1000},
        {"no GSCALE line", rate + size8 + rows, FileReadingResult::CompanionSettingMissing, 1002},
        {"no SAMPLING line", scale + size8 + rows, FileReadingResult::CompanionSettingMissing, 1002},
        {"no SAMPLESIZE line", scale + rate + rows, FileReadingResult::CompanionSettingMissing, 1002},
        {"no sample row", scale + rate + size8, FileReadingResult::Uploaded},
        {"no GSCALE line nor sample row", rate + size8, FileReadingResult::Uploaded},
    };
    for (const auto& c : cases) {
        for (const bool zipped : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (zipped ? ", zipped" : ", plain"));
            const auto reading = readWithCompanion(c.csv, zipped);
            EXPECT_EQ(reading.result, c.expected);
            EXPECT_EQ(reading.line, c.line);
            EXPECT_EQ(reading.record.acc8Samples->size(), c.acc8);
            EXPECT_EQ(reading.record.acc16Samples->size(), c.acc16);
            if (c.expected == FileReadingResult::Uploaded) {
                // With no rows acc16 is 0, so the flag is expected to be false there too.
                EXPECT_EQ(reading.record.acc16bit, c.acc16 > 0);
                // The 160 beats written by readWithCompanion: a companion without rows does not
                // hold back the measurement itself.
                EXPECT_EQ(reading.record.rr->size(), 160u);
            } else {
                EXPECT_TRUE(reading.record.rr->empty());
            }
            EXPECT_TRUE(QDir(tempRoot.path()).isEmpty());
        }
    }
}

// A plain companion that is there but cannot be opened is refused as a zipped one that cannot be
// read is: the measurement never goes without its acceleration. An entry that is no regular file
// opens for no user, root included.
TEST_F(SdfFileReading, PlainCompanionThatCannotBeOpenedRefusesTheFile) {
    const QString sdf = writeSdf("m.sdf", exampleStart(), beats(160));
    // A folder with the companion's name is found where the CSV is looked for, but cannot be
    // opened for reading as a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("m.csv")));
    const auto reading = read(sdf);
    EXPECT_EQ(reading.result, FileReadingResult::CompanionCannotOpen);
    // No line was reached, so none is named.
    EXPECT_EQ(reading.line, 0u);
    EXPECT_TRUE(reading.record.rr->empty());
}

// The SDF file is good in each case, so the refusal comes from the archive alone and has to name
// its exact cause.
TEST_F(SdfFileReading, RefusedCompanionArchiveSendsNothing) {
    const QString sdf = writeSdf("m.sdf", exampleStart(), beats(160));
    const QString zip = path("m.csv.zip");
    const QByteArray csv = "GSCALE;4G\r\nSAMPLING;25.00Hz\r\nSAMPLESIZE;8bit\r\n0;1;2;3\r\n";
    const struct {
        const char* name;
        // Run inside the loop rather than when the table is built, because all cases write to the
        // same path and each archive replaces the one before. The lambdas refer to zip and csv,
        // which outlive the loop.
        std::function<bool()> write;
        ArchiveRefusal refusal;
    } cases[] = {
        {"entry leading out of its folder", [&] { return testsupport::writeZip(zip, "../m.csv", csv); },
         ArchiveRefusal::UnsafeEntryName},
        {"absolute entry name", [&] { return testsupport::writeZip(zip, "/tmp/m.csv", csv); },
         ArchiveRefusal::UnsafeEntryName},
        {"damaged entry",
         [&] {
             // The flipped byte alters the data but not the checksum recorded for it, so the
             // damage shows up as a CRC mismatch.
             return testsupport::writeZip(zip, {{"m.csv", csv, false}}) &&
                    testsupport::flipByteAt(zip, "SAMPLING");
         },
         ArchiveRefusal::BadCrc},
        {"not a zip", [&] { return testsupport::writeFile(zip, "PK but not really"); },
         ArchiveRefusal::NotAZip},
        // Data that does not compress, so that only the bound on the companion's size refuses it.
        {"declares more than 1 GiB",
         [&] {
             // The entry really holds 6 MiB but declares 1073741825 bytes, one more than 1 GiB.
             // That is about 171 times its true size.
             return testsupport::writeZip(zip, "m.csv", incompressible(6 << 20)) &&
                    testsupport::declareUncompressedSize(zip, (1u << 30) + 1);
         },
         ArchiveRefusal::TooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.write());
        const auto reading = read(sdf);
        EXPECT_EQ(reading.result, FileReadingResult::CompanionRefused);
        EXPECT_EQ(reading.companionRefusal, c.refusal);
        EXPECT_TRUE(reading.record.rr->empty());
        // Nothing was extracted anywhere, not even beside the private folder.
        EXPECT_TRUE(QDir(tempRoot.path()).isEmpty());
    }
}

// A companion whose compressed data is damaged near its end is refused whole: no samples of the
// part before the damage, nor rows of other text where it ends.
TEST_F(SdfFileReading, DamagedCompanionIsRefusedWhole) {
    const QString sdf = writeSdf("m.sdf", exampleStart(), beats(160));
    // Which of the three is reported depends on what the damage hits and what the unzip notices
    // first, so any of them is accepted.
    const ArchiveRefusal damage[] = {ArchiveRefusal::ShorterThanDeclared, ArchiveRefusal::BadCrc,
                                     ArchiveRefusal::DamagedEntry};
    // For example, {16, 100} damages 16 bytes at a distance of 100 bytes from the end of the
    // entry's compressed data.
    const struct {
        qsizetype damagedBytes;
        qsizetype distanceFromEnd;
    } cases[] = {{16, 0}, {256, 0}, {1024, 0}, {16, 100}, {256, 100}, {1024, 8}, {56, 5000}};
    // Enough samples that the compressed data reaches back further than the 5000 bytes of the last
    // case.
    ASSERT_TRUE(writeZippedCompanion(sdf, samples8(360'000)));
    // The undamaged archive, written back before each case so that damage does not add up from one
    // case to the next.
    const QByteArray whole = testsupport::readFile(path("m.csv.zip"));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.damagedBytes << " bytes damaged " << c.distanceFromEnd << " bytes before the end");
        ASSERT_TRUE(testsupport::writeFile(path("m.csv.zip"), whole));
        ASSERT_TRUE(testsupport::damageLastEntryData(path("m.csv.zip"), c.damagedBytes, c.distanceFromEnd));
        const auto reading = read(sdf);
        EXPECT_EQ(reading.result, FileReadingResult::CompanionRefused);
        EXPECT_NE(std::find(std::begin(damage), std::end(damage), reading.companionRefusal),
                  std::end(damage));
        // The refusal also names the entry at fault.
        EXPECT_EQ(reading.companionEntry, "m.csv");
        EXPECT_TRUE(reading.record.rr->empty());
        EXPECT_TRUE(reading.record.acc8Samples->empty());
        EXPECT_TRUE(QDir(tempRoot.path()).isEmpty());
    }
}

// Only the companion's CSV is extracted: other entries, however far they would expand, are
// checked and passed over.
TEST_F(SdfFileReading, OnlyTheCompanionsCsvIsExtracted) {
    const QString sdf = writeSdf("m.sdf", exampleStart(), beats(160));
    const QByteArray csv = "GSCALE;4G\r\nSAMPLING;25.00Hz\r\nSAMPLESIZE;8bit\r\n0;1;2;3\r\n";
    std::vector<testsupport::ZipEntryPlan> entries;
    // Together with the 16 MiB entry below, these 40 entries of 1 MiB would expand to 56 MiB.
    for (int i = 0; i < 40; ++i)
        entries.push_back({"filler-" + std::to_string(i) + ".csv", QByteArray(1024 * 1024, '\0')});
    entries.push_back({"bomb.csv", QByteArray(16 * 1024 * 1024, '\0')});
    // Added last, so the reader has to get past all the other entries before it finds the
    // companion.
    entries.push_back({"m.csv", csv});
    ASSERT_TRUE(testsupport::writeZip(path("m.csv.zip"), entries));
    // Guards the setup: 56 MiB in less than 200 KiB means an expansion of more than 280 times,
    // which must not refuse the file as long as the companion's own entry is modest.
    ASSERT_LT(QFileInfo(path("m.csv.zip")).size(), 200 * 1024);

    const auto reading = read(sdf);
    EXPECT_EQ(reading.result, FileReadingResult::Uploaded);
    // The one row of the companion's CSV, which shows that the right entry was read.
    EXPECT_EQ(reading.record.acc8Samples->size(), 1u);
    EXPECT_TRUE(QDir(tempRoot.path()).isEmpty());
}

TEST_F(SdfFileReading, CompanionThatCannotBeExtractedHereSendsNothing) {
    const QString sdf = writeSdf("m.sdf", exampleStart(), beats(160));
    ASSERT_TRUE(writeZippedCompanion(sdf, samples8(10)));
    // Calls readSdfFile directly to pass a folder that does not exist. The archive itself is
    // sound, so the result differs from that of a refused archive.
    const auto reading = readSdfFile(sdf, path("no such folder"));
    EXPECT_EQ(reading.result, FileReadingResult::CompanionNotExtracted);
}

TEST_F(SdfFileReading, TerminateRequestStopsTheReading) {
    const QString sdf = writeSdf("m.sdf", exampleStart(), beats(160));
    // The request answers true from the first time it is asked, so the reading ends at its first
    // check.
    const auto reading = readSdfFile(sdf, tempRoot.path(), [] { return true; });
    EXPECT_TRUE(reading.stopped);
}

// A request made once the companion's CSV has begun to come out of its archive ends the unzip
// there: the CSV is never written whole, nor read.
TEST_F(SdfFileReading, TerminateRequestStopsTheCompanionsUnzip) {
    const QString sdf = writeSdf("m.sdf", exampleStart(), beats(160));
    // 8 MiB, far more than the unzip may have written by the time it learns of the request.
    const int csvSize = 8 << 20;
    ASSERT_TRUE(testsupport::writeZip(path("m.csv.zip"), "m.csv", incompressible(csvSize)));
    qint64 largestSeen = 0;
    // Serves as both stop request and probe. Each time the reader asks, it looks for the partly
    // written CSV in the private folder, remembers the largest size seen and answers true once
    // that is above 0. It depends on the folder's "sdf-companion-" prefix: under another name the
    // CSV would not be found and no stop would be asked.
    const auto requestedOnceWritten = [&] {
        for (const QString& folder : QDir(tempRoot.path()).entryList({"sdf-companion-*"}, QDir::Dirs)) {
            // Made anew at each call, because a QFileInfo caches the size it has read.
            const QFileInfo csv(QDir(tempRoot.filePath(folder)).filePath("m.csv"));
            if (csv.exists())
                largestSeen = std::max(largestSeen, csv.size());
        }
        return largestSeen > 0;
    };

    const auto reading = readSdfFile(sdf, tempRoot.path(), requestedOnceWritten);
    EXPECT_TRUE(reading.stopped);
    // Without this check the next one would also pass with a size of 0, when the CSV was never
    // seen at all.
    EXPECT_GT(largestSeen, 0) << "the stop was asked while the CSV was written";
    // An eighth of the CSV is 1 MiB, which leaves room for the block being written when the
    // request is noticed.
    EXPECT_LT(largestSeen, csvSize / 8) << "the unzip went on past the request";
    EXPECT_TRUE(reading.record.rr->empty());
    EXPECT_TRUE(QDir(tempRoot.path()).isEmpty());
}

} // namespace
