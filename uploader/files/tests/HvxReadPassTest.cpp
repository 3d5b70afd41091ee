// The HVX reading over archives the tests make: statuses, error kinds, notifications, and the
// hardening against hostile archives and documents.
#include "files/HvxReadPass.h"

#include "testsupport/HvxFixtures.h"
#include "testsupport/ZipFixture.h"

#include <QDir>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <gtest/gtest.h>
#include <thread>

using testsupport::hvxDocument;
using testsupport::hvxMeasurement;
using testsupport::hvxPerson;
using testsupport::listTree;
using testsupport::writeZip;
using testsupport::ZipEntryPlan;

namespace {

// One reading with notifications answered by the test: persons by position (yes when the list
// runs out), every notification logged.
class HvxReading : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body. The callbacks capture this and
    // read the handler while the parse is inside the notification, so the log shows the handler's
    // state at that moment and not at the end of the reading.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir(dir_.path()).mkdir("work"));
        // This is just a path so far: a test writes the archive before it calls run(), or clears
        // archivePath to have xmlPath read directly.
        pass_.archivePath = archive();
        pass_.extractDir = dir_.path() + "/work";
        pass_.OnPersonBgRead = [this](bool& accept) {
            log_.push_back("person " + pass_.handler.person()->getFullName().toStdString());
            // The position advances with each question, whatever the answer. With answers_ {true,
            // false, true} the second person is refused, and a fourth would be accepted because
            // the list has run out.
            accept = answered_ < answers_.size() ? answers_[answered_] : true;
            ++answered_;
        };
        pass_.OnPersonRead = [this] { log_.push_back("end"); };
        // The entry ends with the first name the measurement itself carries, not that of the
        // person around it. Where the measurement names nobody, the entry keeps its trailing
        // space, as in "measurement 120800 ".
        pass_.OnMeasurementRead = [this] {
            log_.push_back("measurement " + std::to_string(pass_.handler.rrSum()) + " " +
                           pass_.handler.measurementPerson()->firstName().toStdString());
        };
    }

    QString archive() const { return dir_.path() + "/file.hvx"; }
    // A failed ASSERT in this helper returns from the helper alone. The calling test goes on and
    // then fails at its own expectations about the reading.
    void writeHvx(const std::string& xml, const std::string& entryName = "data.xml") {
        ASSERT_TRUE(writeZip(archive(), entryName, QByteArray::fromStdString(xml)));
    }
    int run() { return pass_.run(hooks_); }
    // Lists the whole temporary directory, archive and work/ included, so a file written beside
    // the extraction directory shows up as well as one inside it.
    std::vector<std::string> outside() const { return listTree(dir_.path()); }

    // Declared before pass_ and so destroyed after it: the directory with its files outlives the
    // reading object that holds paths into it.
    QTemporaryDir dir_;
    HvxReadPass pass_;
    // Without a terminated hook the reading runs to its end; the termination tests install one
    // before they call run().
    WorkerHooks hooks_;
    std::vector<bool> answers_;
    std::size_t answered_ = 0;
    std::vector<std::string> log_;
};

// The numbers identify the measurements in the log: 151 beats of 800 sum to 120800 and 150 beats
// to 120000. Bo is refused, so his m1 is missing between his "person" and "end" entries, while
// Cai's m2 after him is reported again.
TEST_F(HvxReading, PersonsAndMeasurementsInFileOrder) {
    const std::string m1 = hvxMeasurement("11.09.2015", "07:05:30", 151, 800);
    const std::string m2 = hvxMeasurement("12.09.2015", "07:05:30", 150, 800);
    writeHvx(hvxDocument(hvxPerson("<Firstname>Anna</Firstname><Lastname>A</Lastname>", m1 + m2) +
                         hvxPerson("<Firstname>Bo</Firstname><Lastname>B</Lastname>", m1) +
                         hvxPerson("<Firstname>Cai</Firstname><Lastname>C</Lastname>", m2)));
    answers_ = {true, false, true};
    EXPECT_EQ(run(), HvxReadPass::Done);
    EXPECT_EQ(pass_.status(), HvxReadPass::Done);
    EXPECT_EQ(pass_.errorKind(), HvxReadPass::NoError);
    EXPECT_EQ(log_,
              (std::vector<std::string>{"person Anna A", "measurement 120800 ", "measurement 120000 ", "end",
                                        "person Bo B", "end", "person Cai C", "measurement 120000 ", "end"}));
    // The reading fills in xmlPath from the extraction directory and the entry name; a second
    // reading can start from it.
    EXPECT_EQ(pass_.xmlPath, dir_.path() + "/work/data.xml");
}

// Acceptance must not carry over from one person to the next. The second person has no background
// information and yields just "end", although A before it was accepted. In the third, the
// measurement ahead of the background information is dropped and the one after it is reported, so
// 120800 appears once for C.
TEST_F(HvxReading, PersonWithoutBackgroundInformationHandsOutNothing) {
    const std::string m = hvxMeasurement("11.09.2015", "07:05:30", 151, 800);
    writeHvx(hvxDocument(
        hvxPerson("<Firstname>A</Firstname>", m) + "<Person>" + m + "</Person>" + "<Person>" + m +
        "<PersonBackgroundInfo><Firstname>C</Firstname></PersonBackgroundInfo>" + m + "</Person>"));
    EXPECT_EQ(run(), HvxReadPass::Done);
    EXPECT_EQ(log_, (std::vector<std::string>{"person A ", "measurement 120800 ", "end", "end", "person C ",
                                              "measurement 120800 ", "end"}));
}

TEST_F(HvxReading, WithoutThePersonQuestionNothingIsAccepted) {
    writeHvx(
        hvxDocument(hvxPerson("<Firstname>A</Firstname>", hvxMeasurement("11.09.2015", "07:05:30", 1, 800))));
    // Takes away the callback SetUp installed. With nobody to answer, the person counts as
    // refused: the measurement is not reported, but the end of the person still is.
    pass_.OnPersonBgRead = nullptr;
    EXPECT_EQ(run(), HvxReadPass::Done);
    EXPECT_EQ(log_, std::vector<std::string>{"end"});
    EXPECT_FALSE(pass_.personAccepted);
}

TEST_F(HvxReading, SecondReadingParsesTheExtractedFileAgain) {
    // The escape ends at E4 because k is no hexadecimal digit. In UTF-8 the byte E4 opens a
    // three-byte sequence, which k cannot continue, so the first reading fails as a document
    // error; in Latin-1 the same byte is a complete letter.
    writeHvx(hvxDocument(hvxPerson("<Firstname>M\xE4kinen</Firstname>")));
    EXPECT_EQ(run(), HvxReadPass::Failed);
    EXPECT_EQ(pass_.errorKind(), HvxReadPass::DocumentError);

    // This object gets no archivePath, so it parses the file the failed first reading left in
    // work/. It has no OnPersonRead either, which is why the expected log holds the name without
    // an "end".
    HvxReadPass second;
    second.xmlPath = pass_.xmlPath;
    second.forceLatin1 = true;
    second.OnPersonBgRead = [&](bool&) {
        log_.push_back(second.handler.person()->firstName().toStdString());
    };
    log_.clear();
    EXPECT_EQ(second.run(hooks_), HvxReadPass::Done);
    EXPECT_EQ(log_, std::vector<std::string>{"Mäkinen"});
}

// With archivePath empty nothing is unzipped and xmlPath is opened as it stands. A file that
// cannot be opened has its own error kind, apart from DocumentError, which is for content the
// parser rejects.
TEST_F(HvxReading, MissingXmlFileDoesNotStartTheParser) {
    pass_.archivePath.clear();
    pass_.xmlPath = dir_.path() + "/none.xml";
    EXPECT_EQ(run(), HvxReadPass::Failed);
    EXPECT_EQ(pass_.errorKind(), HvxReadPass::ParserDidNotStart);
    EXPECT_EQ(pass_.errorText(), "Error opening XML file for reading");
}

// A loopback listener that only tells whether anything connected.
class Listener {
public:
    // No port is given, so the system picks a free one and port() reports it; parallel test runs
    // do not collide.
    Listener() { server_.listen(QHostAddress::LocalHost); }
    int port() const { return server_.serverPort(); }
    // A timeout of zero asks without waiting. The system completes loopback connections on its
    // own, so one made during the reading is still pending here although no event loop ran
    // meanwhile.
    bool wasContacted() { return server_.waitForNewConnection(0); }

private:
    QTcpServer server_;
};

TEST_F(HvxReading, ExternalEntitiesDtdsAndSchemasAreNeverFetched) {
    const QString secret = dir_.path() + "/secret.txt";
    ASSERT_TRUE(testsupport::writeFile(secret, "TOP-SECRET"));
    Listener listener;
    const std::string url = "http://127.0.0.1:" + std::to_string(listener.port());
    // Offers four ways to make a parser fetch something: the external DTD, a file entity, a remote
    // entity and a parameter entity. The last is referenced inside the DTD itself, so a parser
    // that resolved it would connect before it reached the first element.
    const std::string prolog = "<!DOCTYPE Hvx SYSTEM \"" + url +
                               "/external.dtd\" [\n"
                               "<!ENTITY secret SYSTEM \"file://" +
                               secret.toStdString() +
                               "\">\n"
                               "<!ENTITY remote SYSTEM \"" +
                               url +
                               "/remote.txt\">\n"
                               "<!ENTITY % parameter SYSTEM \"" +
                               url + "/parameter.dtd\">\n%parameter;\n]>\n";
    // Adds a schema location as a fifth way, and places both general entities in the notes, where
    // expanded text would reach the handler and be seen by the test.
    const std::string body =
        "<Person xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"urn:x " + url +
        "/schema.xsd\"><PersonBackgroundInfo><Firstname>A</Firstname><Notes>[&secret;][&remote;]</Notes>"
        "</PersonBackgroundInfo></Person>";
    writeHvx(hvxDocument(body, prolog));
    QString notes;
    pass_.OnPersonBgRead = [&](bool&) { notes = pass_.handler.person()->notes(); };
    const int status = run();
    // Both outcomes are accepted, a reading that leaves the references unresolved and a refusal of
    // the document. In the second case notes stays empty, and the listener must have seen nothing
    // either way.
    EXPECT_TRUE(status == HvxReadPass::Done || pass_.errorKind() == HvxReadPass::DocumentError);
    EXPECT_FALSE(notes.contains("SECRET"));
    EXPECT_FALSE(listener.wasContacted());
}

// These references need no document type: &amp; is predefined in XML and &#228; is a character
// reference. Each of the 120,000 stands for one character, so text that grows no larger than its
// source must pass any limit on expansion.
TEST_F(HvxReading, OrdinaryReferencesAreNotHeldAgainstTheExpansionBound) {
    std::string many;
    for (int i = 0; i < 60000; ++i)
        many += "&amp;&#228;";
    writeHvx(hvxDocument(hvxPerson("<Notes>" + many + "</Notes>")));
    QString notes;
    pass_.OnPersonBgRead = [&](bool&) { notes = pass_.handler.person()->notes(); };
    EXPECT_EQ(run(), HvxReadPass::Done);
    EXPECT_EQ(notes.size(), 120000);
}

// Files of a few kilobytes whose text would expand through entities past what a reading may
// hold: the document type is refused before the parser reads it, so nothing is handed out.
TEST_F(HvxReading, SmallFilesWithADocumentTypeAreRefusedUnread) {
    // In the second case each reference stands for 100 RR elements, so 55 short measurements would
    // grow to 5,500 entries. In the first, 600 references to 2,048 characters would give 1,228,800
    // characters of notes.
    const std::string m = "<Measurement>&gaps;</Measurement>";
    struct Case {
        const char* what;
        std::string prolog;
        std::string body;
    } cases[] = {
        {"notes", "<!DOCTYPE Hvx [<!ENTITY n \"" + std::string(2048, 'n') + "\">]>\n",
         hvxPerson("<Firstname>A</Firstname>") +
             hvxPerson("<Notes>" + testsupport::repeatedText("&n;", 600) + "</Notes>")},
        {"RR entries of the whole file",
         "<!DOCTYPE Hvx [<!ENTITY gaps \"" + testsupport::repeatedText("<RR>604800000</RR>", 100) + "\">]>\n",
         hvxPerson("<Firstname>A</Firstname>", testsupport::repeatedText(m, 55))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log_.clear();
        writeHvx(hvxDocument(c.body, c.prolog));
        // Shows that the size of the archive gives no hint of the expansion.
        EXPECT_LT(QFileInfo(archive()).size(), 10000);
        EXPECT_EQ(run(), HvxReadPass::Failed);
        EXPECT_EQ(pass_.errorKind(), HvxReadPass::DocumentError);
        EXPECT_EQ(pass_.errorText(),
                  QStringLiteral("The file holds a document type declaration; measurement files have none"));
        // In both cases an ordinary person A precedes the expanding part. Had the parser started,
        // A would have been logged before the failure.
        EXPECT_TRUE(log_.empty());
    }
}

// The archive declares a data.xml past the HVX bound: refused before a byte is written, where the
// general bound would have let the extraction start.
TEST_F(HvxReading, ArchivesBeyondTheHvxBoundAreRefusedUnread) {
    // The entry is stored and not deflated, so its compressed and uncompressed sizes are equal and
    // can be overwritten with the same value.
    ZipEntryPlan plan;
    plan.name = "data.xml";
    plan.data = QByteArray::fromStdString(hvxDocument(hvxPerson("<Firstname>A</Firstname>")));
    plan.deflate = false;
    ASSERT_TRUE(testsupport::writeZip(archive(), {plan}));
    QByteArray bytes = testsupport::readFile(archive());
    // Finds the header of the entry in the central directory. A result of 0 would be as wrong as
    // -1, because the entry's local header and data come first in the file.
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GT(central, 0);
    const std::uint32_t declared = (std::uint32_t(3) << 29) + 1; // 1.5 GiB
    // Offsets 20 and 24 of a central directory header hold the compressed and uncompressed sizes,
    // four bytes each, lowest byte first. The declared 1,610,612,737 is 0x60000001 and is written
    // as 01 00 00 60.
    for (const int field : {20, 24})
        for (int i = 0; i < 4; ++i)
            bytes[central + field + i] = char(declared >> (8 * i));
    ASSERT_TRUE(testsupport::writeFile(archive(), bytes));

    EXPECT_EQ(run(), HvxReadPass::Failed);
    EXPECT_EQ(pass_.errorKind(), HvxReadPass::UnzipFailed);
    EXPECT_EQ(pass_.archiveRefusal(), ArchiveRefusal::TooLarge);
    EXPECT_EQ(pass_.errorText().toStdString(), archiveRefusalText(ArchiveRefusal::TooLarge, "data.xml"));
    EXPECT_EQ(outside(), (std::vector<std::string>{"file.hvx", "work/"}));
    // Run last, since this extraction may write into work/ and would upset the listing above.
    // Called without limits of its own, it must not refuse the same archive for its size.
    EXPECT_NE(extractArchive(archive().toStdString(), pass_.extractDir.toStdString()).refusal,
              ArchiveRefusal::TooLarge);
}

// A data.xml whose compressed data is damaged near its end is refused before the parser reads a
// byte of it, and nothing of it stays: not a document cut short, nor one ending in other text.
TEST_F(HvxReading, DamagedDataXmlIsRefusedUnread) {
    // The values run from 600 to 999 and vary, for example 600, 919, 838, so the entry does not
    // shrink to almost nothing. The largest product, 199,999 × 7919, still fits a 32-bit int.
    std::string beats;
    for (int i = 0; i < 200'000; ++i)
        beats += "<RR>" + std::to_string(600 + (i * 7919) % 400) + "</RR>";
    const std::string document =
        hvxDocument(hvxPerson("<Firstname>A</Firstname>", "<Measurement>" + beats + "</Measurement>"));
    // Damaged deflate data may break off early, decode to other bytes or not decode at all. Which
    // of these happens depends on where the damage falls, so any of the three refusals will do, as
    // long as the error text matches it.
    const ArchiveRefusal damage[] = {ArchiveRefusal::ShorterThanDeclared, ArchiveRefusal::BadCrc,
                                     ArchiveRefusal::DamagedEntry};
    struct Case {
        qsizetype damagedBytes;
        qsizetype distanceFromEnd;
    } cases[] = {{56, 0}, {16, 0}, {1024, 0}, {16, 100}, {256, 100}, {1024, 8}, {56, 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.damagedBytes << " bytes damaged " << c.distanceFromEnd << " bytes before the end");
        log_.clear();
        // Writes a fresh archive for each case, so that the damage of one does not add to the
        // next.
        writeHvx(document);
        ASSERT_TRUE(testsupport::damageLastEntryData(archive(), c.damagedBytes, c.distanceFromEnd));
        EXPECT_EQ(run(), HvxReadPass::Failed);
        EXPECT_EQ(pass_.errorKind(), HvxReadPass::UnzipFailed);
        EXPECT_NE(std::find(std::begin(damage), std::end(damage), pass_.archiveRefusal()), std::end(damage));
        EXPECT_EQ(pass_.errorText().toStdString(), archiveRefusalText(pass_.archiveRefusal(), "data.xml"));
        EXPECT_TRUE(pass_.errorText().contains("is damaged")) << pass_.errorText().toStdString();
        EXPECT_TRUE(log_.empty());
        EXPECT_EQ(outside(), (std::vector<std::string>{"file.hvx", "work/"}));
    }
}

// An archive of many entries of 1 MiB each beside data.xml: only data.xml is written.
TEST_F(HvxReading, OnlyDataXmlIsExtracted) {
    std::vector<ZipEntryPlan> entries;
    for (int i = 0; i < 200; ++i)
        entries.push_back({"filler-" + std::to_string(i) + ".bin", QByteArray(1024 * 1024, '\0')});
    // The entry comes last, behind 200 MiB of filler, and is spelled differently from "data.xml":
    // the name is matched without regard to case, and the written file keeps the archive's
    // spelling.
    entries.push_back(
        {"Data.Xml", QByteArray::fromStdString(hvxDocument(hvxPerson("<Firstname>A</Firstname>")))});
    ASSERT_TRUE(writeZip(archive(), entries));
    ASSERT_LT(QFileInfo(archive()).size(), 400 * 1024);

    EXPECT_EQ(run(), HvxReadPass::Done);
    EXPECT_EQ(log_, (std::vector<std::string>{"person A ", "end"}));
    EXPECT_EQ(listTree(pass_.extractDir), std::vector<std::string>{"Data.Xml"});
}

TEST_F(HvxReading, TerminateRequestDuringANotificationStopsBeforeTheNextStep) {
    std::string persons;
    for (int i = 0; i < 200; ++i)
        persons += hvxPerson("<Firstname>P" + std::to_string(i) + "</Firstname>");
    writeHvx(hvxDocument(persons));
    bool terminate = false;
    hooks_.terminated = [&] { return terminate; };
    pass_.OnPersonBgRead = [&](bool&) {
        log_.push_back("person");
        terminate = true;
    };
    // A complete reading would log 400 entries, a "person" and an "end" for each of the 200
    // persons. The request comes with the first, and the upper limit leaves room for the parser to
    // reach its next check.
    EXPECT_EQ(run(), HvxReadPass::Terminated);
    EXPECT_GE(log_.size(), 1u);
    EXPECT_LT(log_.size(), 200u);
}

// A request that comes while a long series is read, with no notification to wait for, stops the
// parse within a few hundred elements or text blocks.
TEST_F(HvxReading, TerminateRequestStopsALongSeriesPart) {
    std::string samples;
    for (int i = 0; i < 200000; ++i)
        samples += "1,2,3;\n";
    const std::string acceleration = "<AccelerationData><SampleRate>0.02</SampleRate><ValueRangeBits>16"
                                     "</ValueRangeBits><Gscale>4</Gscale><Acceleration>" +
                                     samples + "</Acceleration></AccelerationData>";
    struct Case {
        const char* name;
        std::string measurement;
        // Tells how much of the series the handler holds so far. The hook also asks before the
        // series exists, hence the 0 for a null pointer.
        std::function<std::size_t(const XercesHvxHandler&)> read;
        std::size_t whole;
    };
    const Case cases[] = {
        {"RR elements", hvxMeasurement("11.09.2015", "07:05:30", 200000, 800),
         [](const XercesHvxHandler& h) { return h.rr() ? h.rr()->size() : 0; }, 200000},
        {"acceleration text", hvxMeasurement("11.09.2015", "07:05:30", 10, 800, acceleration),
         [](const XercesHvxHandler& h) { return h.acc16() ? h.acc16()->size() : 0; }, 200000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Plain XML: text this repetitive compresses past what an archive may.
        pass_.archivePath.clear();
        pass_.xmlPath = dir_.path() + "/data.xml";
        ASSERT_TRUE(testsupport::writeFile(pass_.xmlPath, QByteArray::fromStdString(hvxDocument(hvxPerson(
                                                              "<Firstname>A</Firstname>", c.measurement)))));
        // The request depends on the reading's own progress and not on time: it is made once 1,000
        // values are stored, and the parse must stop before it has 100,000 of the 200,000. The
        // measurement is left unfinished, so neither it nor the end of the person is notified.
        hooks_.terminated = [&] { return c.read(pass_.handler) >= 1000; };
        EXPECT_EQ(run(), HvxReadPass::Terminated);
        EXPECT_GE(c.read(pass_.handler), 1000u);
        EXPECT_LT(c.read(pass_.handler), c.whole / 2);
        EXPECT_EQ(log_, std::vector<std::string>{"person A "});
        log_.clear();
    }
}

// Comments and processing instructions reach no handler: a request that comes while the parser
// reads 16 MiB of them stops the parse within the first of the megabytes between the persons.
TEST_F(HvxReading, TerminateRequestStopsCommentsAndInstructions) {
    for (const std::string construct : {"<?p x?>", "<!--x-->"}) {
        SCOPED_TRACE(construct);
        // The division rounds down: 149,796 instructions of 7 bytes make 1,048,572 bytes, and
        // 131,072 comments of 8 bytes make exactly 1 MiB.
        const std::string megabyte = testsupport::repeatedText(construct, int((1 << 20) / construct.size()));
        std::string body;
        for (int i = 0; i < 16; ++i)
            body += megabyte + hvxPerson("<Firstname>P" + std::to_string(i) + "</Firstname>");
        pass_.archivePath.clear();
        pass_.xmlPath = dir_.path() + "/data.xml";
        ASSERT_TRUE(testsupport::writeFile(pass_.xmlPath, QByteArray::fromStdString(hvxDocument(body))));
        // Asked once before the parse starts.
        int asked = 0;
        // The first two questions are answered no and the third yes. The log can stay empty only
        // if that third question comes before the first person, that is, within the first block of
        // comments or instructions.
        hooks_.terminated = [&] { return ++asked > 2; };
        log_.clear();
        EXPECT_EQ(run(), HvxReadPass::Terminated);
        EXPECT_EQ(log_, std::vector<std::string>{});
    }
}

// A data.xml behind megabytes of empty compressed blocks comes out of no read: the request is
// asked before each read of the archive (16 KiB), and one made at the hundredth question ends the
// reading there, long before the blocks end.
TEST_F(HvxReading, TerminateRequestStopsAStreamOfEmptyBlocks) {
    // Each empty block takes 5 bytes, 8,000,000 in total. At 16,384 bytes a read, the hundredth
    // question comes about 1.6 MB in, a fifth of the way.
    constexpr std::uint64_t emptyBlocks = 1'600'000; // 8 MB, 488 reads
    const std::string xml = hvxDocument(hvxPerson("<Firstname>A</Firstname>"));
    ASSERT_TRUE(
        testsupport::writePaddedZip(archive(), "data.xml", emptyBlocks, QByteArray::fromStdString(xml)));
    int asked = 0;
    hooks_.terminated = [&asked] { return ++asked >= 100; };
    EXPECT_EQ(run(), HvxReadPass::Terminated);
    // An exact count: the reading asks once per read, and after the yes it does not ask again.
    EXPECT_EQ(asked, 100);
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(listTree(pass_.extractDir), std::vector<std::string>{});
}

// A request from the start is seen as data.xml is written: nothing of it is left.
TEST_F(HvxReading, TerminateRequestBeforeParsing) {
    writeHvx(hvxDocument(hvxPerson("<Firstname>A</Firstname>")));
    hooks_.terminated = [] { return true; };
    EXPECT_EQ(run(), HvxReadPass::Terminated);
    // Termination is reported by the status alone and leaves no error behind, so a caller can tell
    // it from a failed unzip.
    EXPECT_EQ(pass_.errorKind(), HvxReadPass::NoError);
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(listTree(pass_.extractDir), std::vector<std::string>{});
}

// CPU time of the whole process, across its threads. Unlike wall time it does not grow while the
// machine is busy with other work or while a thread sleeps, so the limits below hold on a loaded
// machine.
double processCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A request 100 ms of CPU into the unzip of a data.xml of 1,000 MiB (an archive of two megabytes)
// ends the reading within half a second of CPU, and no data.xml is left.
TEST_F(HvxReading, TerminateRequestStopsTheUnzip) {
    // 87,381 elements of 12 bytes make 1,048,572 bytes, just under 1 MiB, and the division below
    // gives 1,000 repetitions of them.
    const QByteArray beats = QByteArray::fromStdString(testsupport::repeatedText("<RR>800</RR>", 87381));
    const QByteArray head =
        "<Hvx><Person><PersonBackgroundInfo><Firstname>A</Firstname></PersonBackgroundInfo>"
        "<Measurement>";
    const std::uint64_t times = (std::uint64_t(1000) << 20) / std::uint64_t(beats.size());
    ASSERT_TRUE(testsupport::writeRepeatingZip(archive(), "data.xml", head, beats, times,
                                               "</Measurement></Person></Hvx>"));
    ASSERT_LT(QFileInfo(archive()).size(), 4 << 20);
    // Its text is far more repetitive than measurements: past the ratio bounds, not the size bound.
    pass_.unzipLimits.maxCompressionRatio = pass_.unzipLimits.maxArchiveRatio = 1 << 20;
    // Set by the test's thread and read by the reading thread, hence atomic.
    std::atomic<bool> terminate{false};
    hooks_.terminated = [&] { return terminate.load(); };

    // -1 means that run() has not returned. Both waiting loops watch for a change, so a reading
    // that fails early ends them instead of leaving the test waiting for a file that will not
    // come.
    std::atomic<int> status{-1};
    // Use no ASSERT between here and the join: it would return from the test with the thread still
    // joinable, and destroying such a thread ends the whole process.
    std::thread reading([&] { status = run(); });
    const QString dataXml = pass_.extractDir + "/data.xml";
    // The clock starts when data.xml appears, so the request falls into the writing of the entry
    // and not into the opening of the archive.
    while (!QFileInfo::exists(dataXml) && status == -1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double unzipBegan = processCpuSeconds();
    while (processCpuSeconds() < unzipBegan + 0.1 && status == -1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double requested = processCpuSeconds();
    terminate = true;
    // pass_, log_ and the directory belong to the reading thread until this join; the expectations
    // below may look at them only afterwards.
    reading.join();
    const double ended = processCpuSeconds();

    EXPECT_LT(ended - requested, 0.5);
    // A reading that had finished before the request would report Done here, so this also shows
    // that the request came in time.
    EXPECT_EQ(status, HvxReadPass::Terminated);
    EXPECT_EQ(pass_.errorKind(), HvxReadPass::NoError);
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(listTree(pass_.extractDir), std::vector<std::string>{});
}

} // namespace
