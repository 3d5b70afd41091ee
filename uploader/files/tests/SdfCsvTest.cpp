// SDF files and their acceleration companions: exact bytes, reading rules, bad input, round trips.
#include "files/CSVExporter.h"
#include "files/SDFExporter.h"
#include "files/SdfReader.h"
#include "files/Zipper.h"
#include "shell/common/TCommon.h"
#include "testsupport/LocaleScope.h"
#include "testsupport/WaitingPipe.h"
#include "testsupport/ZipFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <zlib.h>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

using Rr = std::vector<std::uint16_t>;

// The 750 ms are there to be dropped: STARTTIME holds whole seconds, and the golden bytes expect
// 07:05.30. Rounding would give 31.
const TDateTime exampleStart = TDateTime::encode(2015, 9, 11, 7, 5, 30, 750);
// Stands for "no start time read". The reader leaves the caller's start alone when the file gives
// no usable STARTTIME, so a start still equal to this shows that nothing was set.
const TDateTime presetStart = TDateTime::encode(1900, 1, 1);

// Gives each test its own temporary folder, since gtest builds a new fixture object for every
// test. Files of one test therefore never meet those of another, and names such as in.sdf can be
// reused freely.
class SdfFiles : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.path() + "/" + name; }

    // What one reading gave. The start begins at presetStart, so a test can tell a start the file
    // set from one the reader left alone.
    struct Parsed {
        int result = -1;
        TDateTime start = presetStart;
        Rr rr;
        QString notes;
    };
    // Passes content through a real file, in.sdf, which a later call in the same test replaces.
    // The reader's LineProblem is not asked for here, so tests that check the fault or its line
    // call parseSdfFile themselves. The write is checked with EXPECT_TRUE because gtest's ASSERT
    // macros need a function that returns void.
    Parsed parse(const QByteArray& content, const SdfReader::TerminateCheck& terminated = {}) const {
        EXPECT_TRUE(writeFile(path("in.sdf"), content));
        Parsed parsed;
        parsed.result =
            SdfReader::parseSdfFile(path("in.sdf"), parsed.start, parsed.rr, parsed.notes, terminated);
        return parsed;
    }

    // Removes the folder and all in it when the fixture is destroyed.
    QTemporaryDir dir_;
};

// Compares whole files byte for byte, so a change of line ends, key order or code page fails here
// even if the reader would still accept the file.
TEST_F(SdfFiles, WriterGoldenBytes) {
    SDFExporter sdf;
    sdf.path = path("basic.sdf");
    sdf.startTime = exampleStart;
    sdf.rr = std::make_shared<Rr>(Rr{812, 798, 65535});
    ASSERT_TRUE(sdf.exportToFile());
    EXPECT_EQ(readFile(sdf.path),
              "[HEADER]\r\nNOTES=\r\nSTARTTIME=11.09.2015 07:05.30\r\n[POINTS]\r\n[CUSTOM1]\r\n"
              "812\r\n798\r\n65535\r\n");

    // A file at the path is never written over.
    const QByteArray basic = readFile(sdf.path);
    // Both the beats and the notes change before the second write, so writing over basic.sdf would
    // show in its bytes.
    sdf.rr = std::make_shared<Rr>();
    // The notes hold every kind of line end and a section name on a line of its own. Written as
    // they are, they would end the NOTES line early and open [CUSTOM1] in the middle of the
    // header. The writer puts one blank for each line end, a CR LF pair counting as one, so the
    // notes stay on one line.
    sdf.notes = "Hyvä yö\r\nsecond\nthird\rfourth\r\n[CUSTOM1]";
    // write() tells a taken name apart from other failures, where exportToFile() gives a plain
    // true or false.
    EXPECT_EQ(sdf.write(), SDFExporter::Written::NameTaken);
    EXPECT_EQ(readFile(sdf.path), basic);

    sdf.path = path("notes.sdf");
    ASSERT_TRUE(sdf.exportToFile());
    // The letters ä and ö come out as the single bytes E4 and F6, not as UTF-8 pairs. With no
    // beats the file still gets its [CUSTOM1] line and ends there.
    EXPECT_EQ(readFile(sdf.path), "[HEADER]\r\nNOTES=Hyv\xE4 y\xF6 second third fourth [CUSTOM1]\r\n"
                                  "STARTTIME=11.09.2015 07:05.30\r\n[POINTS]\r\n[CUSTOM1]\r\n");
    // The listing also shows that neither the successful writes nor the refused one left a
    // temporary file behind.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files, QDir::Name), (QStringList{"basic.sdf", "notes.sdf"}));
}

TEST_F(SdfFiles, WriterFailuresAreReportedAndLeaveNoFile) {
    SDFExporter sdf;
    // The writer does not create missing folders; the export fails instead.
    sdf.path = path("missing/folder/x.sdf");
    sdf.startTime = exampleStart;
    EXPECT_FALSE(sdf.exportToFile());

    // A folder holds the target's name, so the file can be written but not put in its place. The
    // folder must survive, and no partial file may stay beside it.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("taken.sdf"));
    sdf.path = path("taken.sdf");
    EXPECT_FALSE(sdf.exportToFile());
    EXPECT_TRUE(QFileInfo(sdf.path).isDir());
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{});
}

TEST_F(SdfFiles, ReaderRules) {
    // The same moment as exampleStart without its milliseconds, which the file's text cannot
    // carry.
    const TDateTime example = TDateTime::encode(2015, 9, 11, 7, 5, 30);
    // Every case here reads with result 0, including an empty file, an impossible date and an
    // unknown key: these are passed over, not refused. Lines that do stop the reading are tested
    // in LinesThatDoNotReadStopTheReadingThere.
    struct Case {
        const char* what;
        QByteArray content;
        // Beats are 16-bit, so a larger value is split into full 65535s and a remainder: 70000
        // gives 65535 and 4465, 131070 gives 65535 twice with no zero after them. A 0 adds no
        // beat, and text after a TAB is ignored, so "812\tx" is 812.
        Rr rr;
        // False means the start must still be presetStart, as with 31.02.2015 or a time cut after
        // its minutes.
        bool startSet;
        QString notes;
    } cases[] = {
        {"basic",
         "[HEADER]\r\nNOTES=\r\nSTARTTIME=11.09.2015 "
         "07:05.30\r\n[POINTS]\r\n[CUSTOM1]\r\n812\r\n798\r\n65535\r\n",
         {812, 798, 65535},
         true,
         ""},
        {"variants",
         "ignored before any header\n[HEADER]\r\nNOTES=a=b\n[POINTS]\nSTARTTIME=11/09/2015 07:05:30\r\n"
         "[CUSTOM1]\n70000\r\n131070\n812\tx\n0\n\n+7\n",
         {65535, 4465, 65535, 65535, 812, 7},
         true,
         "a=b"},
        {"empty", "", {}, false, ""},
        {"rr only", "[CUSTOM1]\r\n1000\r\n", {1000}, false, ""},
        {"bad date", "[HEADER]\nSTARTTIME=31.02.2015 07:05.30\n[CUSTOM1]\n800\n", {800}, false, ""},
        {"cut after minutes", "[HEADER]\nSTARTTIME=11.09.2015 07:05\n", {}, false, ""},
        {"keys are case sensitive, the last wins",
         "[HEADER]\nstarttime=11.09.2015 07:05.30\nNOTES=one\nNOTES=two\nother=key\n",
         {},
         false,
         "two"},
        {"lower-case section", "[HEADER]\nSTARTTIME=11.09.2015 07:05.30\n[custom1]\n", {}, true, ""},
        {"lone line feed in notes", "[HEADER]\nNOTES=first\nsecond=x\n", {}, false, "first"},
        {"header inside rr", "[CUSTOM1]\n5\n[HEADER]\nSTARTTIME=11.09.2015 07:05.30\n", {5}, true, ""},
        {"last line cut after its CR",
         "[HEADER]\r\nNOTES=n\r\n[CUSTOM1]\r\n812\r\n798\r",
         {812, 798},
         false,
         "n"},
        {"last line without its end", "[CUSTOM1]\r\n812\r\n798", {812, 798}, false, ""},
        {"last line a lone CR", "[HEADER]\nSTARTTIME=11.09.2015 07:05.30\r", {}, true, ""},
        {"lone CR ends a line", "[CUSTOM1]\n8\r12\n798\n", {8, 12, 798}, false, ""},
        {"mixed line ends",
         "[HEADER]\rSTARTTIME=11.09.2015 07:05.30\r\n[CUSTOM1]\r812\r\n798\n801\r802",
         {812, 798, 801, 802},
         true,
         ""},
        {"NUL bytes in the notes", QByteArray("[HEADER]\nNOTES=a\0b\0\0\n", 21), {}, false, "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Parsed parsed = parse(c.content);
        EXPECT_EQ(parsed.result, 0);
        EXPECT_EQ(parsed.rr, c.rr);
        EXPECT_TRUE(sameMillisecond(parsed.start, c.startSet ? example : presetStart));
        EXPECT_EQ(parsed.notes, c.notes);
    }
}

// A file saved by an editor as UTF-8 may begin with a byte order mark: it reads as the same file
// without one. The bytes after it are read as ever (the 8-bit code page); one further on is text.
TEST_F(SdfFiles, AByteOrderMarkAtTheStartIsSkipped) {
    // The three bytes of the UTF-8 byte order mark. Read in the 8-bit code page they would be
    // three characters in front of [HEADER], and the section would not be recognised.
    const QByteArray mark = "\xEF\xBB\xBF";
    const struct {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"as written",
         "[HEADER]\r\nNOTES=Hyv\xE4\r\nSTARTTIME=11.09.2015 07:05.30\r\n[POINTS]\r\n[CUSTOM1]\r\n"
         "812\r\n798\r\n65535\r\n"},
        {"line feeds", "[HEADER]\nSTARTTIME=11.09.2015 07:05.30\nNOTES=n\n[CUSTOM1]\n800\n"},
        {"the start time first", "[HEADER]\nSTARTTIME=11.09.2015 07:05.30\n"},
        {"a mark further on",
         "[HEADER]\nSTARTTIME=11.09.2015 07:05.30\nNOTES=" + mark + "x\n[CUSTOM1]\n800\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both arrays are indexed by the bool marked: entry 0 is the reading without the mark,
        // entry 1 the one with it.
        SdfReader::LineProblem problems[2];
        Parsed parsed[2];
        for (const bool marked : {false, true}) {
            EXPECT_TRUE(writeFile(path("in.sdf"), (marked ? mark : QByteArray()) + c.content));
            Parsed& p = parsed[marked];
            // The empty argument is the terminate check, so nothing interrupts the reading.
            p.result = SdfReader::parseSdfFile(path("in.sdf"), p.start, p.rr, p.notes, {}, &problems[marked]);
        }
        EXPECT_EQ(parsed[true].result, SdfReader::fileRead);
        EXPECT_EQ(parsed[true].result, parsed[false].result);
        // The fault stays None after a full reading, so the mark was not counted as a line that
        // could not be read.
        EXPECT_EQ(problems[true].fault, SdfReader::LineFault::None);
        EXPECT_TRUE(sameMillisecond(parsed[true].start, TDateTime::encode(2015, 9, 11, 7, 5, 30)));
        EXPECT_TRUE(sameMillisecond(parsed[true].start, parsed[false].start));
        EXPECT_EQ(parsed[true].rr, parsed[false].rr);
        EXPECT_EQ(parsed[true].notes, parsed[false].notes);
    }
    // Two marks in one file: the one at the start disappears, the one in the notes comes back as
    // three characters, one for each byte.
    EXPECT_EQ(parse(mark + "[HEADER]\nNOTES=" + mark + "\n").notes,
              QString::fromUtf16(u"\u00EF\u00BB\u00BF"));
    // A file that holds nothing but the mark reads like an empty one.
    EXPECT_EQ(parse(mark).result, SdfReader::fileRead);
}

// A line that does not read stops the reading there and names it: what came before is kept, so a
// caller can tell the file is not whole.
TEST_F(SdfFiles, LinesThatDoNotReadStopTheReadingThere) {
    const QByteArray head = "[HEADER]\r\nSTARTTIME=11.09.2015 07:05.30\r\n[CUSTOM1]\r\n800\r\n";
    using Fault = SdfReader::LineFault;
    struct Case {
        const char* what;
        QByteArray lines;
        // Counted from 1 over the whole file, with blank lines included: in "\r\nabc" the blank
        // line is 5 and the letters are 6.
        std::size_t line;
        // Negative is kept for a number that fits 32 bits: -1293 gives it, while -99999999999 is
        // Unreadable, like a number too large.
        Fault fault = Fault::Unreadable;
        // The beats read before the refused line. A case with a valid beat ahead of its bad line
        // adds it, as "minus one" does with 810.
        Rr kept = {800};
    } cases[] = {
        {"a stray minus", "-1293\r\n810\r\n", 5, Fault::Negative},
        {"minus one", "810\r\n-1\r\n", 6, Fault::Negative, {800, 810}},
        {"a letter in a beat", "8O0\r\n810\r\n", 5},
        {"letters", "\r\nabc\r\n", 6},
        {"a blank before the number", " 9\r\n", 5},
        {"too large for 32 bits", "99999999999\r\n", 5},
        {"too small for 32 bits", "-99999999999\r\n", 5},
        {"nothing before the TAB", "\t800\r\n", 5},
        {"a header line without =", "[HEADER]\r\n820\r\n", 6},
        {"a beat after a lower-case section", "[HEADER]\r\n[custom1]\r\n820\r\n", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The 830 after each case is valid, so a reader that skipped the bad line and went on
        // would show it in the beats.
        EXPECT_TRUE(writeFile(path("in.sdf"), head + c.lines + "830\r\n"));
        Parsed parsed;
        SdfReader::LineProblem problem;
        parsed.result =
            SdfReader::parseSdfFile(path("in.sdf"), parsed.start, parsed.rr, parsed.notes, {}, &problem);
        EXPECT_EQ(parsed.result, SdfReader::lineRefused);
        EXPECT_EQ(problem.fault, c.fault);
        EXPECT_EQ(problem.line, c.line);
        EXPECT_EQ(parsed.rr, c.kept);
    }
}

TEST_F(SdfFiles, HugeValuesAndLongLines) {
    // The largest 32-bit value is 32768 times 65535 plus 32767, hence 32769 beats with 32767 as
    // the last. The sum gives back the original number, so the split loses no time.
    const Parsed max = parse("[CUSTOM1]\n2147483647\n");
    ASSERT_EQ(max.rr.size(), 32769u);
    EXPECT_EQ(max.rr.back(), 32767);
    EXPECT_EQ(SdfReader::sumRr(max.rr), 2147483647);

    const QByteArray header = "[CUSTOM1]\n1\n2\n3\n";
    SdfReader::LineProblem problem;
    Parsed cut;
    EXPECT_TRUE(writeFile(path("in.sdf"), header + QByteArray(1000, '4') + "\n5\n"));
    cut.result = SdfReader::parseSdfFile(path("in.sdf"), cut.start, cut.rr, cut.notes, {}, &problem);
    EXPECT_EQ(cut.rr, (Rr{1, 2, 3}));
    EXPECT_EQ(cut.result, SdfReader::lineTooLong);
    EXPECT_EQ(problem.fault, SdfReader::LineFault::TooLong);
    EXPECT_EQ(problem.line, 5u);
    // The TAB form brings the line to 999 characters without its CR LF, the longest that is
    // accepted. Its beat is the 4 before the TAB, and the reading goes on to the 5.
    const Parsed whole = parse(header + "4\t" + QByteArray(997, 'x') + "\r\n5\n");
    EXPECT_EQ(whole.rr, (Rr{1, 2, 3, 4, 5}));
    EXPECT_EQ(whole.result, SdfReader::fileRead);

    // A file of the largest values stops at the per-measurement bound instead of taking all memory,
    // and says so.
    QByteArray bomb = "[CUSTOM1]\n";
    // Unbounded, 5000 lines of 32769 beats would make 163,845,000 values from a file of about 55
    // KB.
    for (int i = 0; i < 5000; ++i)
        bomb += "2147483647\n";
    EXPECT_TRUE(writeFile(path("in.sdf"), bomb));
    Parsed bounded;
    bounded.result =
        SdfReader::parseSdfFile(path("in.sdf"), bounded.start, bounded.rr, bounded.notes, {}, &problem);
    EXPECT_EQ(bounded.result, SdfReader::lineRefused);
    EXPECT_EQ(problem.fault, SdfReader::LineFault::TooManyValues);
    // The first 1 is the section line, the division counts the lines taken whole, and the last 1
    // steps to the refused line. With 50,005,494 values, which is 1526 lines, the refused line is
    // 1 + 1526 + 1 = 1528.
    EXPECT_EQ(problem.line, 1u + bounded.rr.size() / 32769u + 1u);
    EXPECT_GE(bounded.rr.size(), 50'000'000u);
    // The 40,000 of slack is more than the 32,769 values of one line, so a bound checked between
    // lines passes. Taking two lines beyond the bound would not.
    EXPECT_LT(bounded.rr.size(), 50'040'000u);
}

TEST_F(SdfFiles, ForeignBytesAndUnopenableFiles) {
    // The length is given because the text holds a NUL, which would end a plain C string. The NUL
    // is dropped from the notes. C3 followed by a bracket is not valid UTF-8, and 80 is the euro
    // sign in Windows-1252 but not in Latin-1, so the expected text fixes the code page.
    const Parsed bytes = parse(QByteArray("[HEADER]\r\nNOTES=M\xE4kinen \0\xC3(\x80\r\n", 30));
    EXPECT_EQ(bytes.notes, QString::fromUtf16(u"Mäkinen Ã(€"));

    // Text before the first section is ignored, so even the start of a PNG file reads with result
    // 0 and no beats. Result 0 means that no line was refused, not that the file is an SDF file; a
    // caller must also look at what was read.
    const Parsed binary = parse(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    EXPECT_EQ(binary.result, 0);
    EXPECT_TRUE(binary.rr.empty());

    // A missing file, a folder and a pipe no one writes to (whose opening would wait for a writer)
    // fail at once.
    const testsupport::WaitingPipe pipe(dir_.path());
    ASSERT_FALSE(pipe.path().isEmpty());
    for (const QString& file : {path("none.sdf"), dir_.path(), pipe.path()}) {
        SCOPED_TRACE(file.toStdString());
        TDateTime start = presetStart;
        Rr rr;
        QString notes;
        // Result 1 stands for a file that could not be opened, apart from the results for refused
        // or too long lines.
        EXPECT_EQ(SdfReader::parseSdfFile(file, start, rr, notes), 1);
        bool is16Bit = false;
        std::vector<AccData8bit> acc8;
        std::vector<AccData16bit> acc16;
        double period = -1.0;
        std::int32_t gScale = -1;
        // The acceleration reader meets the same three paths, since it too must not wait on the
        // pipe.
        EXPECT_FALSE(SdfReader::parseAccelerationCsv(file, is16Bit, acc8, acc16, period, gScale));
    }
}

TEST_F(SdfFiles, TerminateRequestStopsBeforeTheNextLine) {
    int asked = 0;
    // The check is asked once before each line. It says no for the section line, the 1 and the 2,
    // then yes on its fourth call, before the 3. The result is still 0, as for a whole file, so a
    // caller that stops the reading must remember that it did.
    const Parsed parsed = parse("[CUSTOM1]\n1\n2\n3\n4\n", [&] { return ++asked > 3; });
    EXPECT_EQ(parsed.result, 0);
    EXPECT_EQ(parsed.rr, (Rr{1, 2}));
}

TEST_F(SdfFiles, WrittenFilesReadBack) {
    SDFExporter sdf;
    sdf.path = path("round.sdf");
    // A leap day two seconds before midnight: the 999 ms are cut, and rounding them up would show
    // as second 59.
    sdf.startTime = TDateTime::encode(2016, 2, 29, 23, 59, 58, 999);
    sdf.notes = "Yö";
    // The two zeros do not come back, as the reader adds no beat for a 0. The 65535 and the 65534
    // after it do come back as two separate beats.
    sdf.rr = std::make_shared<Rr>(Rr{1, 0, 812, 65535, 65534, 0, 300});
    ASSERT_TRUE(sdf.exportToFile());
    TDateTime start = presetStart;
    Rr rr;
    QString notes;
    ASSERT_EQ(SdfReader::parseSdfFile(sdf.path, start, rr, notes), 0);
    EXPECT_TRUE(sameMillisecond(start, TDateTime::encode(2016, 2, 29, 23, 59, 58)));
    EXPECT_EQ(rr, (Rr{1, 812, 65535, 65534, 300}));
    EXPECT_EQ(notes, "Yö");
}

// Shares the folder and the helpers of the SDF tests. Its own Parsed hides the one inherited, so
// inside these tests the name means the acceleration result.
class CsvFiles : public SdfFiles {
protected:
    // The period and the g scale start at -1, a value no accepted file gives, so a test can see
    // which settings were read before the reading stopped.
    struct Parsed {
        bool result = false;
        bool is16Bit = false;
        std::vector<AccData8bit> acc8;
        std::vector<AccData16bit> acc16;
        double period = -1.0;
        std::int32_t gScale = -1;
    };
    Parsed parseCsv(const QByteArray& content) const {
        EXPECT_TRUE(writeFile(path("in.csv"), content));
        return parseCsvFile(path("in.csv"));
    }
    // Static and given a full path, as it also reads files that were unpacked into the out folder.
    static Parsed parseCsvFile(const QString& file) {
        Parsed parsed;
        parsed.result = SdfReader::parseAccelerationCsv(file, parsed.is16Bit, parsed.acc8, parsed.acc16,
                                                        parsed.period, parsed.gScale);
        return parsed;
    }

    // The exporter behind exampleCsv. A period of 0.04 s is written as 25.00Hz and puts the second
    // row at 40 ms.
    CSVExporter example() const {
        CSVExporter csv;
        csv.path = path("acc8.csv");
        csv.startTime = exampleStart;
        csv.gScale = 4;
        csv.samplePeriod = 0.04;
        csv.acc8 =
            std::make_shared<std::vector<AccData8bit>>(std::vector<AccData8bit>{{12, -3, 64}, {11, -2, 63}});
        // Empty rather than null, because several tests fill this series through the pointer.
        csv.acc16 = std::make_shared<std::vector<AccData16bit>>();
        return csv;
    }
};

const QByteArray exampleCsv =
    "STARTTIME;11.09.2015 07:05.30\r\nGSCALE;4G\r\nSAMPLING;25.00Hz\r\nSAMPLESIZE;8bit\r\n"
    "Cumulative time (ms);X;Y;Z\r\n0;12;-3;64\r\n40;11;-2;63\r\n";

TEST_F(CsvFiles, WriterGoldenBytesInTheArchive) {
    // Finnish writes a decimal comma. The header must keep its point, 25.00Hz, whatever locale the
    // program runs under.
    const testsupport::LocaleScope finnish("fi_FI");
    const CSVExporter csv = example();
    EXPECT_EQ(csv.samplingLine(), "SAMPLING;25.00Hz");
    ASSERT_TRUE(csv.exportToFile());
    // The archive is the sole file left: no loose acc8.csv stays beside it after a successful
    // export.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"acc8.csv.zip"});
    const auto entries = testsupport::listZip(path("acc8.csv.zip"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "acc8.csv");
    ASSERT_TRUE(QDir(dir_.path()).mkdir("out"));
    ASSERT_EQ(unzipArchive(path("acc8.csv.zip").toStdString(), path("out").toStdString()), 1);
    EXPECT_EQ(readFile(path("out/acc8.csv")), exampleCsv);
}

TEST_F(CsvFiles, EachSeriesIsTimedFromItsOwnFirstSample) {
    CSVExporter csv = example();
    // With both series filled, the 16-bit rows follow the 8-bit ones and their time starts again
    // at 0. The three rows come at 0, 40 and 80 ms, not 80, 120 and 160.
    csv.acc16->assign({{-500, 300, 1000}, {-501, 301, 999}, {-502, 302, 998}});
    ASSERT_TRUE(csv.exportToFile());
    ASSERT_TRUE(QDir(dir_.path()).mkdir("out"));
    ASSERT_EQ(unzipArchive(path("acc8.csv.zip").toStdString(), path("out").toStdString()), 1);
    EXPECT_EQ(readFile(path("out/acc8.csv")),
              exampleCsv + "0;-500;300;1000\r\n40;-501;301;999\r\n80;-502;302;998\r\n");
}

TEST_F(CsvFiles, HeaderLinesAndSampleTimes) {
    CSVExporter csv = example();
    // 16-bit samples are announced as 14bit. The reader takes both 14bit and 16bit for the wide
    // series.
    csv.is16Bit = true;
    csv.gScale = 16;
    csv.samplePeriod = 1.0 / 3.0;
    EXPECT_EQ(csv.startTimeLine(), "STARTTIME;11.09.2015 07:05.30");
    EXPECT_EQ(csv.gScaleLine(), "GSCALE;16G");
    EXPECT_EQ(csv.samplingLine(), "SAMPLING;3.00Hz");
    EXPECT_EQ(csv.sampleSizeLine(), "SAMPLESIZE;14bit");
    // A period of zero or less has no rate, so 0.00Hz is written instead of the result of a
    // division.
    csv.samplePeriod = 0.0;
    EXPECT_EQ(csv.samplingLine(), "SAMPLING;0.00Hz");
    csv.samplePeriod = -0.5;
    EXPECT_EQ(csv.samplingLine(), "SAMPLING;0.00Hz");
    csv.samplePeriod = 1.0 / 1250.0;
    EXPECT_EQ(csv.samplingLine(), "SAMPLING;1250.00Hz");

    // Times are cut to whole milliseconds, not rounded: the third sample at a period of 1/3 s is
    // 666, not 667. The fourth gives 999 because the double for 1/3 lies a little below it.
    // Multiplying that double by 3 first rounds to exactly 1.0, so a reordered calculation can
    // give 1000 and change the written rows.
    std::vector<std::int64_t> thirds, fiftieths;
    for (int i = 0; i < 5; ++i) {
        thirds.push_back(CSVExporter::sampleTimeMs(i, 1.0 / 3.0));
        fiftieths.push_back(CSVExporter::sampleTimeMs(i, 0.02));
    }
    EXPECT_EQ(thirds, (std::vector<std::int64_t>{0, 333, 666, 999, 1333}));
    EXPECT_EQ(fiftieths, (std::vector<std::int64_t>{0, 20, 40, 60, 80}));
}

TEST_F(CsvFiles, FailedZipKeepsTheTextFile) {
    // A folder takes the archive's name, so the archive cannot be put there. The export reports
    // failure but leaves the rows as plain text under the csv name, so the samples are not lost.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("acc8.csv.zip"));
    EXPECT_FALSE(example().exportToFile());
    EXPECT_EQ(readFile(path("acc8.csv")), exampleCsv);

    CSVExporter nowhere = example();
    nowhere.path = path("missing/acc.csv");
    EXPECT_FALSE(nowhere.exportToFile());
}

TEST_F(CsvFiles, ReaderRules) {
    const QByteArray keys = "GSCALE;4G\r\nSAMPLING;25.00Hz\r\nSAMPLESIZE;8bit\r\n";
    using Fault = SdfReader::LineFault;
    // A setting may come before or after the rows, and may be repeated with the same value. Once
    // there are rows, a different value is refused as SecondSeries, since one file holds one
    // series. That includes a 14bit size after rows that were read as 8-bit without any size
    // given.
    struct Case {
        const char* what;
        QByteArray content;
        bool result;
        bool is16Bit;
        // The rows kept in each series. They can be more than zero although the result is false,
        // because rows ahead of the refused line stay. The first field of a row is not checked:
        // rows may repeat a time of 0 or carry an x there.
        std::size_t acc8, acc16;
        // In seconds, from either form of the rate: 50Hz and 20000us both give 0.02. It stays -1.0
        // when the rate is refused, is missing or comes after the line that stopped the reading.
        double period;
        // A whole number, so 2.0G and 8,00G read as 2 and 8, while 2.5G and 4.000001G are refused
        // rather than rounded.
        std::int32_t gScale;
        // None does not mean success: a file without rows gives false with no fault and no line. A
        // setting missing from a file with rows is SettingMissing, named at the last line, where
        // it is certain that the setting will not come.
        Fault fault = Fault::None;
        std::size_t line = 0;
    } cases[] = {
        {"example", exampleCsv, true, false, 2, 0, 0.04, 4},
        {"a byte order mark first", "\xEF\xBB\xBF" + keys + "0;1;2;3\r\n", true, false, 1, 0, 0.04, 4},
        {"comma rate, 14bit, clamped", "GSCALE;8G\nSAMPLING;50,00Hz\nSAMPLESIZE;14bit\n0;40000;-40000;1\n",
         true, true, 0, 1, 0.02, 8},
        {"whole rate", "GSCALE;2G\nSAMPLING;50Hz\nSAMPLESIZE;16bit\n0;1;2;3\n", true, true, 0, 1, 0.02, 2},
        {"microseconds, size in capitals", "GSCALE;2G\nSAMPLING;20000us\nSAMPLESIZE;8BIT\n0;1;2;3\n", true,
         false, 1, 0, 0.02, 2},
        {"blanks around the size", "GSCALE;2G\nSAMPLING;50Hz\nSAMPLESIZE;8bit \n0;1;2;3\n", true, false, 1, 0,
         0.02, 2},
        {"blanks around 14bit", "GSCALE;2G\nSAMPLING;50Hz\nSAMPLESIZE;\t14bit  \n0;1;2;3\n", true, true, 0, 1,
         0.02, 2},
        {"a size no recorder writes", "GSCALE;2G\nSAMPLING;50Hz\nSAMPLESIZE;12bit\n0;1;2;3\n", false, false,
         0, 0, 0.02, 2, Fault::Unreadable, 3},
        {"a size with a word after it", "GSCALE;2G\nSAMPLING;50Hz\nSAMPLESIZE;8bit x\n0;1;2;3\n", false,
         false, 0, 0, 0.02, 2, Fault::Unreadable, 3},
        {"zero microseconds", "GSCALE;2G\nSAMPLING;0us\nSAMPLESIZE;8bit\n0;1;2;3\n", false, false, 0, 0, -1.0,
         2, Fault::Unreadable, 2},
        {"zero microseconds after the rows", "0;1;2;3\nSAMPLESIZE;8bit\nGSCALE;2G\nSAMPLING;0us\n", false,
         false, 1, 0, -1.0, 2, Fault::Unreadable, 4},
        {"no gscale", "SAMPLING;25.00Hz\nSAMPLESIZE;8bit\n0;1;2;3\n", false, false, 1, 0, 0.04, -1,
         Fault::SettingMissing, 3},
        {"no sampling", "GSCALE;4G\nSAMPLESIZE;8bit\n0;1;2;3\n0;1;2;3\n", false, false, 2, 0, -1.0, 4,
         Fault::SettingMissing, 4},
        {"no gscale nor rows", "SAMPLING;25.00Hz\nSAMPLESIZE;8bit\n", false, false, 0, 0, 0.04, -1},
        {"no rows", keys + "Cumulative time (ms);X;Y;Z\n", false, false, 0, 0, 0.04, 4},
        {"zero rate", "GSCALE;4G\nSAMPLING;0Hz\nSAMPLESIZE;8bit\n0;1;2;3\n", false, false, 0, 0, -1.0, 4,
         Fault::Unreadable, 2},
        {"negative rate", "GSCALE;4G\nSAMPLING;-25.00Hz\nSAMPLESIZE;8bit\n0;1;2;3\n", false, false, 0, 0,
         -1.0, 4, Fault::Unreadable, 2},
        {"negative microseconds", "GSCALE;4G\nSAMPLING;-40000us\nSAMPLESIZE;8bit\n0;1;2;3\n", false, false, 0,
         0, -1.0, 4, Fault::Unreadable, 2},
        {"last row cut after its CR", keys + "0;1;2;3\r\n0;4;5;6\r", true, false, 2, 0, 0.04, 4},
        {"lone CRs", "GSCALE;4G\rSAMPLING;25.00Hz\rSAMPLESIZE;8bit\r0;1;2;3\r0;4;5;6\r", true, false, 2, 0,
         0.04, 4},
        {"mixed line ends", keys + "0;1;2;3\r0;4;5;6\n0;7;8;9\r\n0;1;1;1\r", true, false, 4, 0, 0.04, 4},
        {"blank lines and a lone semicolon", keys + "\r\n;\r\n0;1;2;3\r\n\r\n", true, false, 1, 0, 0.04, 4},
        {"two semicolons", keys + ";;\r\n", false, false, 0, 0, 0.04, 4, Fault::Unreadable, 4},
        {"line of 999 characters", keys + "0;1;2;3\r\n" + QByteArray(993, '0') + ";4;5;6\r\n", true, false, 2,
         0, 0.04, 4},
        {"line of 1000 characters", keys + "0;1;2;3\r\n" + QByteArray(1000, 'x') + "\r\n0;4;5;6\r\n", false,
         false, 1, 0, 0.04, 4, Fault::TooLong, 5},
        {"long line before any row", keys + QByteArray(1000, 'x') + "\n0;4;5;6\n", false, false, 0, 0, 0.04,
         4, Fault::TooLong, 4},
        {"no sample size", "GSCALE;4G\nSAMPLING;25.00Hz\n0;1;2;3\n", false, false, 1, 0, 0.04, 4,
         Fault::SettingMissing, 3},
        {"sixteen g", "GSCALE;16G\nSAMPLING;25.00Hz\nSAMPLESIZE;8bit\n0;1;2;3\n", true, false, 1, 0, 0.04,
         16},
        {"g without its unit", "GSCALE;2\nSAMPLING;25.00Hz\nSAMPLESIZE;8bit\n0;1;2;3\n", true, false, 1, 0,
         0.04, 2},
        {"whole g with a decimal mark", "GSCALE;2.0G\nSAMPLING;25.00Hz\nSAMPLESIZE;8bit\n0;1;2;3\n", true,
         false, 1, 0, 0.04, 2},
        {"whole g with a comma, after the rows", "0;1;2;3\nSAMPLESIZE;8bit\nGSCALE;8,00G\nSAMPLING;25Hz\n",
         true, false, 1, 0, 0.04, 8},
        {"g with a fraction", "GSCALE;2.5G\nSAMPLING;25.00Hz\nSAMPLESIZE;8bit\n0;1;2;3\n", false, false, 0, 0,
         -1.0, -1, Fault::Unreadable, 1},
        {"g with a fraction, after the rows", "0;1;2;3\nSAMPLESIZE;8bit\nGSCALE;2,5G\nSAMPLING;25Hz\n", false,
         false, 1, 0, -1.0, -1, Fault::Unreadable, 3},
        {"g with a fraction past a whole", "GSCALE;4.000001G\nSAMPLING;25.00Hz\n", false, false, 0, 0, -1.0,
         -1, Fault::Unreadable, 1},
        {"g with a mark and no digits after it", "GSCALE;4.G\nSAMPLING;25.00Hz\n", false, false, 0, 0, -1.0,
         -1, Fault::Unreadable, 1},
        {"lower-case unit", "GSCALE;8g\nSAMPLING;25.00Hz\nSAMPLESIZE;8bit\n0;1;2;3\n", true, false, 1, 0,
         0.04, 8},
        {"g without digits", "GSCALE;G\nSAMPLING;25.00Hz\nSAMPLESIZE;8bit\n0;1;2;3\n", false, false, 0, 0,
         -1.0, -1, Fault::Unreadable, 1},
        {"g too large", "GSCALE;99999999999G\nSAMPLING;1Hz\nSAMPLESIZE;8bit\n0;1;2;3\n", false, false, 0, 0,
         -1.0, -1, Fault::Unreadable, 1},
        {"rate with an exponent", "GSCALE;4G\nSAMPLING;1e3Hz\n", false, false, 0, 0, -1.0, 4,
         Fault::Unreadable, 2},
        {"rate of two characters", "GSCALE;4G\nSAMPLING;x\n", false, false, 0, 0, -1.0, 4, Fault::Unreadable,
         2},
        {"rate without its whole part", "GSCALE;4G\nSAMPLING;.5Hz\n", false, false, 0, 0, -1.0, 4,
         Fault::Unreadable, 2},
        {"settings repeated after rows", keys + "0;1;2;3\n" + keys + "0;4;5;6\n", true, false, 2, 0, 0.04, 4},
        {"settings first given after the rows", "0;1;2;3\nSAMPLESIZE;8bit\nGSCALE;2G\nSAMPLING;10Hz\n", true,
         false, 1, 0, 0.1, 2},
        {"rows of the preset width, then another size",
         "0;1;2;3\nGSCALE;4G\nSAMPLING;25.00Hz\nSAMPLESIZE;14bit\n0;4;5;6\n", false, false, 1, 0, 0.04, 4,
         Fault::SecondSeries, 4},
        {"a second sample size", keys + "0;1;2;3\nSAMPLESIZE;14bit\n0;4;5;6\n", false, false, 1, 0, 0.04, 4,
         Fault::SecondSeries, 5},
        {"a second g scale", keys + "0;1;2;3\nGSCALE;8G\n0;4;5;6\n", false, false, 1, 0, 0.04, 4,
         Fault::SecondSeries, 5},
        {"a second rate", keys + "0;1;2;3\nSAMPLING;50.00Hz\n", false, false, 1, 0, 0.04, 4,
         Fault::SecondSeries, 5},
        {"a blank in a value", keys + "0;1;2;3\n0; 12;-3;64\n", false, false, 1, 0, 0.04, 4,
         Fault::Unreadable, 5},
        {"an empty value", keys + "0;12;;64\n", false, false, 0, 0, 0.04, 4, Fault::Unreadable, 4},
        {"a letter for a digit", keys + "0;1;2;3\n40;1;2O;3\n", false, false, 1, 0, 0.04, 4,
         Fault::Unreadable, 5},
        {"a value past 32 bits", keys + "0;1;2;99999999999\n", false, false, 0, 0, 0.04, 4, Fault::Unreadable,
         4},
        {"a plus sign", keys + "x;+1;2;3\n", false, false, 0, 0, 0.04, 4, Fault::Unreadable, 4},
        {"three fields", keys + "0;1;2\n", false, false, 0, 0, 0.04, 4, Fault::Unreadable, 4},
        {"five fields", keys + "0;1;2;3;4\n", false, false, 0, 0, 0.04, 4, Fault::Unreadable, 4},
        {"one field", keys + "0;1;2;3\nend\n", false, false, 1, 0, 0.04, 4, Fault::Unreadable, 5},
        {"column titles after a row", keys + "0;1;2;3\nCumulative time (ms);X;Y;Z\n", false, false, 1, 0,
         0.04, 4, Fault::Unreadable, 5},
        {"row shapes that read", keys + "Time;X;Y;Z\n0;12;-3;64;\n;0;1;2;3\nx;1;2;3\nOTHER;key\n", true,
         false, 3, 0, 0.04, 4},
        {"not text at all", QByteArray("\x00\x01\x02\xff", 4), false, false, 0, 0, -1.0, -1,
         Fault::Unreadable, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(writeFile(path("in.csv"), c.content));
        Parsed parsed;
        SdfReader::LineProblem problem;
        // Called directly rather than through parseCsv, which does not hand back the fault and its
        // line.
        parsed.result =
            SdfReader::parseAccelerationCsv(path("in.csv"), parsed.is16Bit, parsed.acc8, parsed.acc16,
                                            parsed.period, parsed.gScale, {}, &problem);
        EXPECT_EQ(parsed.result, c.result);
        EXPECT_EQ(parsed.is16Bit, c.is16Bit);
        EXPECT_EQ(parsed.acc8.size(), c.acc8);
        EXPECT_EQ(parsed.acc16.size(), c.acc16);
        EXPECT_DOUBLE_EQ(parsed.period, c.period);
        EXPECT_EQ(parsed.gScale, c.gScale);
        EXPECT_EQ(problem.fault, c.fault);
        EXPECT_EQ(problem.line, c.line);
    }
    // Values outside the sample's width are clamped, not wrapped: 200 becomes 127 and -300 becomes
    // -128. The 16-bit series does the same at 32767 and -32768.
    EXPECT_EQ(parseCsv(keys + "0;200;-300;5\n").acc8, (std::vector<AccData8bit>{{127, -128, 5}}));
    EXPECT_EQ(parseCsv("GSCALE;8G\nSAMPLING;50Hz\nSAMPLESIZE;14bit\n0;40000;-40000;-7\n").acc16,
              (std::vector<AccData16bit>{{32767, -32768, -7}}));
    EXPECT_FALSE(parseCsvFile(path("none.csv")).result);
}

TEST_F(CsvFiles, WrittenFilesReadBack) {
    // The last case spans many of the pieces the archive is deflated in.
    struct Case {
        bool is16Bit;
        // Each period has a rate that two decimals hold exactly, such as 80.00Hz for 0.0125, so it
        // can come back unchanged. A period of 0.03 would be written as 33.33Hz and read back as
        // about 0.030003.
        double period;
        std::int32_t gScale;
        int samples;
    } cases[] = {{false, 0.04, 4, 3000},
                 {true, 1.0 / 3.0, 8, 3000},
                 {true, 0.0125, 16, 3000},
                 {false, 0.00125, 2, 3000},
                 {true, 0.02, 8, 200000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        CSVExporter csv;
        csv.path = path("round.csv");
        csv.startTime = exampleStart;
        csv.is16Bit = c.is16Bit;
        csv.gScale = c.gScale;
        csv.samplePeriod = c.period;
        csv.acc8 = std::make_shared<std::vector<AccData8bit>>();
        csv.acc16 = std::make_shared<std::vector<AccData16bit>>();
        // The patterns run through the whole 8-bit range and through negative values. In the long
        // case the 16-bit values wrap: sample 4434 works out to 32774 and is stored as -32762, so
        // both ends of that range are written too.
        for (int i = 0; i < c.samples; ++i) {
            if (c.is16Bit)
                csv.acc16->push_back({std::int16_t(i * 11 - 16000), std::int16_t(-i), std::int16_t(i % 7)});
            else
                csv.acc8->push_back(
                    {std::int8_t(i % 256 - 128), std::int8_t(i % 3), std::int8_t(-(i % 100))});
        }
        // A new archive each time: an archive is never written over.
        QFile::remove(path("round.csv.zip"));
        ASSERT_TRUE(csv.exportToFile());
        // The folder of the previous case must go first, because mkdir fails on one that exists.
        QDir(path("out")).removeRecursively();
        ASSERT_TRUE(QDir(dir_.path()).mkdir("out"));
        ASSERT_TRUE(TCommon::unzipFile(path("round.csv.zip"), path("out")));
        const Parsed parsed = parseCsvFile(path("out/round.csv"));
        EXPECT_TRUE(parsed.result);
        EXPECT_EQ(parsed.is16Bit, c.is16Bit);
        EXPECT_EQ(parsed.gScale, c.gScale);
        EXPECT_DOUBLE_EQ(parsed.period, c.period);
        // Both series are compared, which also shows that no row ended up in the one the case
        // leaves empty.
        EXPECT_EQ(parsed.acc8, *csv.acc8);
        EXPECT_EQ(parsed.acc16, *csv.acc16);
    }
}

// The archive is deflated at level 5: its entry says so, and an hour of a recorder worn at rest
// comes out no larger than zlib's level 5 makes the whole text (within 3 %); level 1 writes about
// a fifth more.
TEST_F(CsvFiles, ArchiveIsDeflatedAtLevelFive) {
    CSVExporter csv = example();
    csv.path = path("hour.csv");
    csv.is16Bit = true;
    csv.samplePeriod = 0.02;
    // A fixed seed and a simple generator give the same samples on every run and platform, so the
    // sizes compared below do not vary by chance. Unsigned overflow is well defined and part of
    // the calculation.
    unsigned noise = 1;
    // 180000 samples at 0.02 s are 3600 s, the hour in question.
    for (int i = 0; i < 180000; ++i) {
        noise = noise * 1103515245u + 12345u;
        // Uses the upper bits of the generator and gives a jitter from -2 to 2.
        const int jitter = int((noise >> 16) % 5) - 2;
        const double t = i * 0.02;
        csv.acc16->push_back({std::int16_t(200 * std::sin(t * 1.3) + jitter),
                              std::int16_t(80 * std::cos(t * 0.7) - jitter),
                              std::int16_t(1000 + 20 * std::sin(t * 0.1) + jitter / 2)});
    }
    ASSERT_TRUE(csv.exportToFile());
    const auto entries = testsupport::listZip(path("hour.csv.zip"));
    ASSERT_EQ(entries.size(), 1u);
    // These bits are just what the archive says of itself. The comparison of sizes at the end
    // tests the data.
    EXPECT_EQ(entries[0].flag & 0x6, 0u) << "compression option bits of level 5 (1 sets both)";
    ASSERT_TRUE(QDir(dir_.path()).mkdir("out"));
    ASSERT_TRUE(TCommon::unzipFile(path("hour.csv.zip"), path("out")));
    const QByteArray text = readFile(path("out/hour.csv"));
    // Makes sure that zlib is given the same text as the archive holds, or the two sizes could not
    // be compared.
    ASSERT_EQ(std::uint64_t(text.size()), entries[0].uncompressedSize);
    // Holds the largest possible size at first, to size the buffer; compress2 then replaces it
    // with the size it really wrote.
    uLongf zlibSize = compressBound(uLong(text.size()));
    std::vector<Bytef> zlibOut(zlibSize);
    ASSERT_EQ(compress2(zlibOut.data(), &zlibSize, reinterpret_cast<const Bytef*>(text.constData()),
                        uLong(text.size()), 5),
              Z_OK);
    // zlib compresses the text in one go, while the archive is deflated in pieces. The 3 % leaves
    // room for that but not for the fifth more that level 1 would add.
    EXPECT_LE(double(entries[0].compressedSize), 1.03 * double(zlibSize))
        << entries[0].compressedSize << " bytes; zlib's level 5: " << zlibSize;
}

} // namespace

// Builds the same series twice, once in memory for CSVExporter and once part by part through
// CsvArchiveStream, and expects the same text from both. A merge can then stream its rows without
// holding them all.
TEST_F(CsvFiles, StreamedArchiveHoldsTheTextOfTheJoinedSeries) {
    // Parts of a series and zero rows between them, as a merge joins logs.
    for (const bool is16Bit : {false, true}) {
        SCOPED_TRACE(is16Bit);
        // New archives each time: an archive is never written over.
        QFile::remove(path("whole.csv.zip"));
        QFile::remove(path("streamed.csv.zip"));
        CSVExporter whole = example();
        whole.path = path("whole.csv");
        whole.is16Bit = is16Bit;
        whole.samplePeriod = 0.02;
        whole.acc8 = std::make_shared<std::vector<AccData8bit>>();
        whole.acc16 = std::make_shared<std::vector<AccData16bit>>();
        // Copied while both series are still empty. The streamed rows arrive through append and
        // appendZeros.
        CSVExporter header = whole;
        header.path = path("streamed.csv");
        CsvArchiveStream streamed(header);
        // A long part, a very short one without zeros after it, and another long one, 171256 rows
        // in all. Times must run on across the parts: the 5-row part starts at row 71234, which is
        // 1424680 ms at 0.02 s, not at 0.
        for (const auto& [samples, zeros] : {std::pair{70000, 1234}, {5, 0}, {100000, 17}}) {
            std::vector<AccData8bit> part8;
            std::vector<AccData16bit> part16;
            for (int i = 0; i < samples; ++i) {
                part8.push_back({std::int8_t(i % 256 - 128), std::int8_t(i % 3), std::int8_t(-(i % 100))});
                part16.push_back({std::int16_t(i * 11 - 16000), std::int16_t(-i), std::int16_t(i % 7)});
            }
            if (is16Bit) {
                streamed.append(part16);
                whole.acc16->insert(whole.acc16->end(), part16.begin(), part16.end());
                // resize adds value-initialized samples, the counterpart in memory of the zero
                // rows that appendZeros writes.
                whole.acc16->resize(whole.acc16->size() + std::size_t(zeros));
            } else {
                streamed.append(part8);
                whole.acc8->insert(whole.acc8->end(), part8.begin(), part8.end());
                whole.acc8->resize(whole.acc8->size() + std::size_t(zeros));
            }
            streamed.appendZeros(std::size_t(zeros));
        }
        // Zero rows count as rows too.
        EXPECT_EQ(streamed.rows(), is16Bit ? whole.acc16->size() : whole.acc8->size());
        ASSERT_TRUE(streamed.commit());
        ASSERT_TRUE(whole.exportToFile());
        EXPECT_EQ(testsupport::listZip(path("streamed.csv.zip"))[0].name, "streamed.csv");
        QDir(path("out")).removeRecursively();
        ASSERT_TRUE(QDir(dir_.path()).mkdir("out"));
        ASSERT_TRUE(TCommon::unzipFile(path("streamed.csv.zip"), path("out")));
        // Both archives unpack into one folder without a clash, because each entry is named after
        // its own csv path.
        ASSERT_TRUE(TCommon::unzipFile(path("whole.csv.zip"), path("out")));
        EXPECT_EQ(readFile(path("out/streamed.csv")), readFile(path("out/whole.csv")));
    }

    CSVExporter nowhere = example();
    nowhere.path = path("missing/acc.csv");
    // Neither the constructor nor append reports that the folder is missing. The failure shows at
    // commit, so a caller must check its result. The missing folder is not created on the way.
    CsvArchiveStream lost(nowhere);
    lost.append(*nowhere.acc8);
    EXPECT_FALSE(lost.commit());
    EXPECT_FALSE(QFileInfo::exists(path("missing")));
}
