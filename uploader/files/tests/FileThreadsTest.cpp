// The HVX reader thread over every fixture, its hold and release, and the threaded SDF export,
// with the notifications running on the user-interface thread.
#include "files/HvxReader.h"
#include "files/ThreadedSdfExporter.h"
#include "platform/vcl/UiThread.h"
#include "testsupport/HvxCatalogue.h"
#include "testsupport/HvxFixtures.h"
#include "testsupport/Waiting.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Logs every notification of a reader, checking that it runs on the user-interface thread.
class NotificationLog {
public:
    // The hooks capture this log and use the reader by reference, so both must stay alive and in
    // place while the reader runs.
    explicit NotificationLog(HvxReader& reader) : reader_(reader) {
        reader.OnPersonBgRead = [this](bool& accept) {
            const HvxPerson& person = *reader_.handler.person();
            std::string line = "person " + person.getFullName().toStdString();
            if (!person.notes().isEmpty())
                line += " notes=" + person.notes().toStdString();
            add(line);
            // Accepts every person, so the contents of all their measurements show up in the log.
            accept = true;
        };
        reader.OnPersonRead = [this] { add("end"); };
        reader.OnMeasurementRead = [this] {
            const XercesHvxHandler& h = reader_.handler;
            add("measurement rr=" + std::to_string(h.rrSum()) + " acc=" + std::to_string(h.acc8()->size()) +
                "/" + std::to_string(h.acc16()->size()) + " markers=" + std::to_string(h.markers().size()) +
                " notes=" + std::to_string(h.notes().size()) +
                " periods=" + std::to_string(h.periods().size()));
        };
    }
    void add(const std::string& line) {
        // The check is made here because each hook goes through add(). It is also why lines needs
        // no lock: the hooks and the test share one thread.
        EXPECT_TRUE(vcl::isUiThread());
        lines.push_back(line);
    }
    std::vector<std::string> lines;

private:
    HvxReader& reader_;
};

TEST(HvxReaderThread, EveryFixture) {
    QTemporaryDir dir;
    ASSERT_TRUE(testsupport::writeFile(dir.path() + "/secret.txt", "TOP-SECRET"));
    for (const testsupport::HvxFixture& fixture : testsupport::hvxCatalogue(dir.path())) {
        SCOPED_TRACE(fixture.name);
        QTemporaryDir work;
        const QString archive = work.path() + "/file.hvx";
        ASSERT_TRUE(QDir(work.path()).mkdir("extract"));
        ASSERT_TRUE(testsupport::writeHvxFixture(fixture, archive));

        HvxReader reader;
        // Attached before start(), so the first notification is not missed.
        NotificationLog log(reader);
        reader.archivePath = archive;
        reader.extractDir = work.path() + "/extract";
        reader.unzipLimits = fixture.limits;
        if (fixture.forceLatin1) {
            // The forced reading runs over the extracted file, as the window's retry does.
            ASSERT_EQ(unzipArchive(archive.toStdString(), reader.extractDir.toStdString()), 1);
            // With archivePath empty and xmlPath set, this run starts from the extracted file
            // instead of the archive.
            reader.archivePath.clear();
            reader.xmlPath = reader.extractDir + "/data.xml";
            reader.forceLatin1 = true;
        }
        EXPECT_EQ(reader.state(), vcl::Thread::Idle);
        reader.start();
        // The test runs no event loop, so the notifications compared below have to be run while
        // this call waits.
        reader.waitFor();
        EXPECT_EQ(reader.state(), fixture.status);
        EXPECT_EQ(reader.status(), fixture.status);
        EXPECT_EQ(reader.errorKind(), fixture.errorKind);
        // An error text must be there exactly when there is an error kind, both ways round.
        EXPECT_EQ(reader.errorText().isEmpty(), fixture.errorKind == 0) << reader.errorText().toStdString();
        EXPECT_EQ(reader.archiveRefusal(), fixture.refusal);
        EXPECT_EQ(reader.errorTextId().toStdString(), fixture.errorTextId)
            << reader.errorText().toStdString();
        EXPECT_EQ(reader.errorLine(), fixture.errorLine);
        EXPECT_EQ(log.lines, fixture.notifications);
        // Whatever the outcome, the work folder may hold only the archive and what lies under
        // extract. rfind(..., 0) == 0 tests for a prefix.
        for (const std::string& name : testsupport::listTree(work.path()))
            EXPECT_TRUE(name == "file.hvx" || name.rfind("extract/", 0) == 0) << name;
    }
}

// Runs the event loop, and with it the reader's waiting calls, until the reader ends; eachRound
// runs between rounds (it releases holds after a number of idle rounds).
bool runUntilFinished(vcl::Thread& thread, const std::function<void()>& eachRound) {
    return testsupport::waitUntil([&] {
        // Runs before the test for the end, so it is also called in the round that finds the
        // thread finished.
        eachRound();
        return thread.finished();
    });
}

class HeldReading : public ::testing::Test {
protected:
    void SetUp() override {
        std::string persons;
        // Three persons, so that a hold can be seen to keep back the next one and a termination
        // the rest.
        for (const char* name : {"A", "B", "C"})
            persons += testsupport::hvxPerson(std::string("<Firstname>") + name + "</Firstname>");
        ASSERT_TRUE(QDir(dir_.path()).mkdir("extract"));
        ASSERT_TRUE(testsupport::writeZip(dir_.path() + "/file.hvx", "data.xml",
                                          QByteArray::fromStdString(testsupport::hvxDocument(persons))));
        reader_.archivePath = dir_.path() + "/file.hvx";
        reader_.extractDir = dir_.path() + "/extract";
        // Asks for the hold from within the notification, before the reader can go on to the next
        // person. held_ tells the test's rounds that a hold is on.
        reader_.OnPersonBgRead = [this](bool& accept) {
            log_.push_back(reader_.handler.person()->firstName().toStdString());
            reader_.hold();
            held_ = true;
            accept = true;
        };
    }

    // Declared before reader_ and therefore destroyed after it, so the folder is there as long as
    // the reader is.
    QTemporaryDir dir_;
    HvxReader reader_;
    std::vector<std::string> log_;
    bool held_ = false;
};

TEST_F(HeldReading, HoldWaitsForTheRelease) {
    reader_.start();
    int idleRounds = 0;
    ASSERT_TRUE(runUntilFinished(reader_, [&] {
        if (!held_)
            return;
        // While held, nothing else arrives.
        if (++idleRounds < 20)
            return;
        idleRounds = 0;
        held_ = false;
        log_.push_back("release");
        reader_.release();
    }));
    EXPECT_EQ(reader_.state(), HvxReadPass::Done);
    EXPECT_EQ(log_, (std::vector<std::string>{"A", "release", "B", "release", "C", "release"}));
}

TEST_F(HeldReading, TerminateRequestEndsAHold) {
    reader_.start();
    // held_ is not cleared here, so terminate() may be called in several rounds until the thread
    // ends.
    ASSERT_TRUE(runUntilFinished(reader_, [&] {
        if (held_)
            reader_.terminate();
    }));
    EXPECT_EQ(reader_.state(), HvxReadPass::Terminated);
    // B and C are missing: the termination ends the reading and does not act as a release.
    EXPECT_EQ(log_, std::vector<std::string>{"A"});
}

TEST_F(HeldReading, FreeingAHeldReaderEndsIt) {
    auto reader = std::make_unique<HvxReader>();
    reader->archivePath = reader_.archivePath;
    reader->extractDir = reader_.extractDir;
    bool asked = false;
    reader->OnPersonBgRead = [&](bool&) {
        reader->hold();
        asked = true;
    };
    reader->start();
    // Runs the reader's waiting calls by hand, since the hook that sets asked has to run on this
    // thread.
    while (!asked) {
        vcl::processSynchronizeCalls();
        QThread::msleep(1);
    }
    // Destroys the reader in the middle of its hold. The test passes by getting past this line; a
    // destructor that waited for a release would hang here.
    reader.reset();
    EXPECT_TRUE(asked);
}

IbiDataElement exportRecord(TDateTime start) {
    IbiDataElement element;
    element.start = start;
    *element.rr = {800, 810};
    element.accInterval = 0.04;
    element.gScale = 4;
    *element.acc8Samples = {{1, 2, 3}};
    return element;
}

TEST(ThreadedSdfExport, WritesOnItsThreadAndReportsOnTheUiThread) {
    QTemporaryDir dir;
    const std::vector<IbiDataElement> items{exportRecord(TDateTime::encode(2015, 9, 11, 7, 5, 30)),
                                            exportRecord(TDateTime::encode(2015, 9, 11, 8, 0, 0))};
    ThreadedSdfExporter exporter;
    // The exporter is given a pointer, so items must outlive its run.
    exporter.items = &items;
    exporter.folder = dir.path();
    exporter.prefix = "Anna_Virtanen";
    std::vector<double> progress;
    exporter.OnProgress = [&](const double& value) {
        EXPECT_TRUE(vcl::isUiThread());
        progress.push_back(value);
    };
    EXPECT_EQ(exporter.state(), vcl::Thread::Idle);
    exporter.start();
    exporter.waitFor();
    EXPECT_EQ(exporter.state(), SdfExportPass::Finished);
    // Two records give a report at the start and one after each: 0, 1/2 and 2/2 in percent.
    EXPECT_EQ(progress, (std::vector<double>{0.0, 50.0, 100.0}));
    // Each record yields an .sdf and a .csv.zip, named by the prefix and the start as day, month,
    // year and time. The different starts keep the two records' names apart.
    EXPECT_EQ(testsupport::listTree(dir.path()),
              (std::vector<std::string>{
                  "Anna_Virtanen_11_09_2015_07_05_30.csv.zip", "Anna_Virtanen_11_09_2015_07_05_30.sdf",
                  "Anna_Virtanen_11_09_2015_08_00_00.csv.zip", "Anna_Virtanen_11_09_2015_08_00_00.sdf"}));

    ThreadedSdfExporter failing;
    failing.items = &items;
    failing.folder = dir.path() + "/missing";
    failing.start();
    failing.waitFor();
    EXPECT_EQ(failing.state(), SdfExportPass::SomeFilesFailed);
    // Two records with two files each make four failures, so the exporter goes on to the second
    // record after the first has failed.
    EXPECT_EQ(failing.failedFiles().size(), 4);
}

} // namespace
