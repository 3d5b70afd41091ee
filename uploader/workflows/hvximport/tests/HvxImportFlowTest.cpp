/*
 * Tests the import flow without its window and service. A fake view turns what it is told into
 * lines and counts, a fake service records the calls it accepts and answers them through the event
 * loop, and the fixture writes small zipped documents. A typical test starts the flow, runs the
 * scan to its end, sets choices on the items, confirms and runs the import. It then compares calls
 * and view lines with exact lists, so their order counts too.
 */
#include "workflows/hvximport/HvxImportFlow.h"

#include "platform/vcl/UiThread.h"
#include "records/IbiDataElement.h"
#include "records/PersonalInfo.h"
#include "shell/common/TextWithValue.h"
#include "shell/texts/TLocalizationHandler.h"
#include "testsupport/HvxFixtures.h"
#include "testsupport/Waiting.h"
#include "testsupport/WaitingPipe.h"
#include "testsupport/ZipFixture.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

using testsupport::hvxDocument;
using testsupport::hvxMeasurement;
using testsupport::hvxPerson;

// What the window would show, as lines.
class RecordingView : public HvxImportFlow::View {
public:
    void showMode(ImportMode mode) override { log << QStringLiteral("mode %1").arg(int(mode)); }
    // Kept apart from the log, so a test can compare the progress as a plain list of numbers.
    void setRemainingCount(int count) override { counts << count; }
    void setBusy(bool) override {}
    // Ignored because runPass polls by itself.
    void setPolling(bool) override {}
    void showPersons(const std::vector<HvxImportItem>& items) override {
        log << QStringLiteral("persons %1").arg(items.size());
    }
    void showSkipped(const std::vector<SkippedItem>& skipped) override {
        log << QStringLiteral("skipped %1").arg(skipped.size());
    }
    void showMessage(const QString& textId, const QString& value, DialogIcon) override {
        // A message without a value is logged as its bare text id, so a test that expects just the
        // id also proves that no value came with it.
        log << (value.isEmpty() ? textId : textId + u' ' + value);
    }
    void closeWindow() override { closed = true; }

    QStringList log;
    QList<int> counts;
    bool closed = false;
};

// Answers through the event loop and records each call with the person it concerns. Persons
// named in matches are found; a call kind named in refused is not accepted.
class RecordingServices : public HvxImportServices {
public:
    bool getUsers(const QString* firstName, const QString* lastName, const TDateTime*,
                  std::vector<User*>* users, Continuation onSuccess, Continuation onFailure) override {
        const QString name = *firstName + u' ' + *lastName;
        // The key is first and last name joined by a space, such as "A L". Without a match the
        // list stays empty, and the flow takes the person as new.
        if (const auto found = matches.find(name); found != matches.end()) {
            users->push_back(new User);
            users->back()->userId = found->second;
        }
        return answer(QStringLiteral("getUsers ") + name, onSuccess, onFailure);
    }
    // Both results are written before answer runs, so they are in place when the continuation is
    // called. A refused call uses up an id too.
    bool updateUser(const User* user, std::int64_t* newUserId, bool* ok, Continuation onSuccess,
                    Continuation onFailure) override {
        *newUserId = nextId++;
        *ok = true;
        return answer(QStringLiteral("updateUser %1").arg(user->firstName.value_or(QString())), onSuccess,
                      onFailure);
    }
    bool setPersonalInfo(std::int64_t userId, const PersonalInfo*, Continuation onSuccess,
                         Continuation onFailure) override {
        return answer(QStringLiteral("setPersonalInfo %1").arg(userId), onSuccess, onFailure);
    }
    bool uploadMeasurements(const std::int64_t* userId, const std::vector<IbiDataElement>* logs,
                            Continuation onSuccess, Continuation onFailure) override {
        // Names the upload by its first element's duration, so the logs must not be empty. 200
        // beats of 800 ms give 160000.
        return answer(QStringLiteral("upload %1 %2").arg(*userId).arg(logs->front().duration), onSuccess,
                      onFailure);
    }
    bool createJournalMarkers(const std::int64_t* userId, const std::vector<JournalMarker*>* markers,
                              const std::vector<JournalNote*>* notes, Continuation onSuccess,
                              Continuation onFailure) override {
        return answer(QStringLiteral("journal %1 %2/%3").arg(*userId).arg(markers->size()).arg(notes->size()),
                      onSuccess, onFailure);
    }

    std::map<QString, std::int64_t> matches;
    QString refused;
    std::int64_t nextId = 500;
    QStringList calls;

private:
    // Failure is played only by returning false; the failure continuation is not called. The
    // refused text is compared as a prefix, so "journal" stops that call for every user, and a
    // refused call is not recorded. Success is posted rather than called, so the answer comes
    // after the starting call has returned.
    bool answer(const QString& call, Continuation& onSuccess, Continuation&) {
        if (!refused.isEmpty() && call.startsWith(refused))
            return false;
        calls << call;
        vcl::postToUiThread(std::move(onSuccess));
        return true;
    }
};

class HvxImportFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(files.isValid());
        ASSERT_TRUE(temp.isValid());
        HvxImportFlow::Environment environment;
        environment.services = &services;
        environment.now = [] { return TDateTime::encode(2024, 6, 15); };
        environment.tempDir = [this] { return temp.path(); };
        environment.post = [](std::function<void()> call) { vcl::postToUiThread(std::move(call)); };
        flow.setEnvironment(environment);
    }

    // The file name is fixed, so a second call in one test replaces the first file. The check is
    // an EXPECT because an ASSERT cannot stand in a function that returns a value.
    QString write(const std::string& body) {
        const QString path = QDir(files.path()).filePath(QStringLiteral("file.hvx"));
        EXPECT_TRUE(testsupport::writeZip(path, "data.xml", QByteArray::fromStdString(hvxDocument(body))));
        return path;
    }

    // Runs the pass with the window's timer played by this loop.
    void runPass() {
        // Polls before asking, so a pass that ends in this poll ends the wait in the same round. A
        // failed ASSERT leaves just this helper; the test itself goes on to its own checks.
        ASSERT_TRUE(testsupport::waitUntil([this] {
            flow.poll();
            return !flow.passRunning();
        }));
    }

    static std::string person(const std::string& first, const std::string& measurements = "") {
        return hvxPerson("<Firstname>" + first + "</Firstname><Lastname>L</Lastname>", measurements);
    }

    // 200 beats of 800 ms last 160 s, long enough to be sent, and the marker gives the person a
    // journal call.
    static std::string marked(const std::string& date) {
        return hvxMeasurement(date, "08:00:00", 200, 800,
                              "<Marker><Name>Nap</Name><Position>0</Position></Marker>");
    }

    QTemporaryDir files;
    QTemporaryDir temp;
    RecordingView view;
    RecordingServices services;
    // Declared last and so destroyed first, while the view, the services and the folders it uses
    // still exist.
    HvxImportFlow flow{view};
};

// Matched, new and ignored persons, a person without background information (its measurement
// goes nowhere and its end sends no journal again), a too short measurement.
TEST_F(HvxImportFlowTest, CallsFollowTheFileOrderPersonByPerson) {
    services.matches = {{QStringLiteral("A L"), 10}};
    const std::string noBackground = "<Person>" + marked("12.09.2015") + "</Person>";
    // A's second measurement has 10 beats, 8 s in all, and is the one skipped. The person without
    // background gets no item, so D is item 3.
    flow.start(write(person("A", marked("11.09.2015") + hvxMeasurement("11.09.2015", "10:00:00", 10, 800)) +
                     person("B", marked("13.09.2015")) + person("C", marked("14.09.2015")) + noBackground +
                     person("D", marked("15.09.2015"))));
    runPass();
    ASSERT_EQ(flow.items().size(), 4u);
    EXPECT_EQ(services.calls, QStringList({"getUsers A L", "getUsers B L", "getUsers C L", "getUsers D L"}));
    EXPECT_EQ(view.counts, QList<int>({0, 1, 2, 3, 4}));
    flow.setIgnore(2);
    // D was not found by the search and is now given to user 10, so the last upload goes to the
    // same user as A's.
    flow.setExistingPerson(3, 10, QStringLiteral("A L"));
    services.calls.clear();
    view.counts.clear();
    flow.confirm();
    runPass();
    EXPECT_EQ(services.calls,
              QStringList({"upload 10 160000", "journal 10 1/0", "updateUser B", "setPersonalInfo 500",
                           "upload 500 160000", "journal 500 1/0", "upload 10 160000", "journal 10 1/0"}));
    // The ignored person is not counted: 3 at the start, 3 at A (A, B and D), 2 at B, 1 at C and 1
    // at D.
    EXPECT_EQ(view.counts, QList<int>({3, 3, 2, 1, 1}));
    // The list is filled before the mode changes.
    EXPECT_EQ(view.log.mid(view.log.size() - 2), QStringList({"skipped 1", "mode 3"}));
    ASSERT_EQ(flow.skipped().size(), 1u);
    EXPECT_EQ(flow.skipped()[0].reason, SkipReason::TooShort);
}

TEST_F(HvxImportFlowTest, AllIgnoredSendsNothingAndCompletes) {
    flow.start(write(person("A", marked("11.09.2015")) + person("B")));
    runPass();
    flow.setIgnore(0);
    flow.setIgnore(1);
    services.calls.clear();
    flow.confirm();
    runPass();
    EXPECT_TRUE(services.calls.isEmpty());
    // An ignored person's measurement is not a skipped one, so there is no list to show and the
    // window closes with the completed message.
    EXPECT_EQ(view.log.back(), QStringLiteral("form_main_message_upload_completed"));
    EXPECT_TRUE(view.closed);
}

// The extracted file gained a person between the scan and the import.
TEST_F(HvxImportFlowTest, MorePersonsThanTheScanFoundEndWithTheUnexpectedErrorMessage) {
    flow.start(write(person("A")));
    runPass();
    ASSERT_EQ(flow.items().size(), 1u);
    flow.setIgnore(0);
    // The import reads the extracted copy again, so replacing data.xml gives the second pass a
    // person for whom there is no item and no choice.
    ASSERT_TRUE(testsupport::writeFile(
        QDir(flow.extractDir()).filePath(QStringLiteral("data.xml")),
        QByteArray::fromStdString(hvxDocument(person("A") + person("B", marked("11.09.2015"))))));
    flow.confirm();
    runPass();
    // The record still holds the scan's search, so the check looks for uploads alone.
    EXPECT_TRUE(services.calls.filter(QStringLiteral("upload")).isEmpty());
    EXPECT_TRUE(view.log.back().startsWith(QStringLiteral("form_hvx_reader_text6 ")));
    EXPECT_TRUE(view.closed);
}

// A measurement of 8-bit and 16-bit samples is not sent as one of them: the scan reads the whole
// file, ends at the line that starts the second series and says so, before anything is sent (the
// person before it included), and without a second scan as ISO-8859-1.
TEST_F(HvxImportFlowTest, SecondAccelerationSeriesEndsTheScanNamingItsLine) {
    // The line break puts the second series on a line of its own, so the number in the message
    // tells it from the first.
    const std::string twoSeries =
        "<AccelerationData><ValueRangeBits>8</ValueRangeBits><Gscale>2</Gscale><SampleRate>0.04</SampleRate>"
        "<Acceleration>1,2,3;4,5,6;</Acceleration></AccelerationData>\n"
        "<AccelerationData><ValueRangeBits>16</ValueRangeBits><Acceleration>7,8,9;</Acceleration>"
        "</AccelerationData>";
    flow.start(write(person("A", marked("11.09.2015")) +
                     person("B", hvxMeasurement("12.09.2015", "08:00:00", 200, 800, twoSeries))));
    runPass();
    // Each search appears once; a second scan would have repeated them.
    EXPECT_EQ(services.calls, QStringList({"getUsers A L", "getUsers B L"}));
    const QString cause = textWithValue(localizedText(QStringLiteral("form_hvx_reader_text30")), "4");
    // Guards the comparison below: a text without its placeholder, or with it left unfilled, would
    // not name the line.
    EXPECT_TRUE(cause.contains(u'4') && !cause.contains(QStringLiteral("%s")));
    EXPECT_EQ(view.log.back(), QStringLiteral("form_hvx_reader_text5 ") + cause);
    EXPECT_TRUE(view.closed);
    EXPECT_NE(flow.mode(), ImportMode::PersonList);
}

// A pipe picked as the file is refused at once as a file that cannot be opened; opening it would
// wait for a writer.
TEST_F(HvxImportFlowTest, PipePickedAsTheFileIsRefusedAtOnce) {
    const testsupport::WaitingPipe pipe(files.path());
    // With an empty path the flow would be refusing a missing name, not a pipe.
    ASSERT_FALSE(pipe.path().isEmpty());
    flow.start(pipe.path());
    runPass();
    EXPECT_EQ(view.log.back(), QStringLiteral("form_hvx_reader_text4"));
    EXPECT_TRUE(view.closed);
    EXPECT_TRUE(services.calls.isEmpty());
}

// A start the front refuses (another operation runs) is a failed call.
TEST_F(HvxImportFlowTest, ARefusedStartEndsThePassLikeAFailedCall) {
    flow.start(write(person("A", marked("11.09.2015")) + person("B", marked("12.09.2015"))));
    runPass();
    services.refused = QStringLiteral("journal");
    services.calls.clear();
    flow.confirm();
    runPass();
    // B is missing because the pass ended at A's journal call, which is itself not in the list
    // since the fake records accepted calls only.
    EXPECT_EQ(services.calls, QStringList({"updateUser A", "setPersonalInfo 500", "upload 500 160000"}));
    EXPECT_EQ(view.log.back(), QStringLiteral("form_hvx_reader_text8"));
    EXPECT_TRUE(view.closed);
    // The fake view's closeWindow just sets a flag, so the test reports the closing itself; the
    // working folder is gone after that.
    flow.closed();
    EXPECT_TRUE(QDir(temp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

} // namespace
