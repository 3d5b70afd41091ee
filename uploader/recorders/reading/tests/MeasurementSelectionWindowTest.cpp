/*
 * Drives a modal window for choosing logs, with a loopback service behind it, and checks what it
 * hands back. showModal blocks, so steps that need the open window are posted to the UI thread
 * beforehand and end the show by clicking a button. Logs, userId and selection are set before the
 * show. Afterwards result is 1 for OK and 2 for a cancel or a failed request, and selection is
 * replaced on OK but kept otherwise.
 */
#include "platform/vcl/StringGrid.h"
#include "platform/vcl/UiThread.h"
#include "recorders/reading/TFormMeasurementSelection.h"
#include "shell/common/TCommon.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/MessageBoxScript.h"
#include "shell/options/DBApi.h"
#include "testsupport/Languages.h"
#include "testsupport/ListedLogs.h"
#include "testsupport/LoopbackService.h"
#include "testsupport/OptionsDatabaseFixture.h"
#include "testsupport/TextFit.h"
#include "testsupport/Waiting.h"
#include "testsupport/Windows.h"
#include "webservice/ThreadedWSApi.h"

#include <QDateTime>
#include <QTimeZone>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;

namespace {

using testsupport::listedLog;

constexpr std::int64_t person = 10;

TDateTime at(int hour, int minute, int second = 0) {
    return TDateTime::encode(2024, 3, 5, hour, minute, second);
}

// The service keeps starts as epoch milliseconds of the wall-clock time.
std::int64_t epochMs(TDateTime time) {
    // Reading the fields as UTC keeps the local zone and daylight saving out of the value.
    // Milliseconds are dropped, which loses nothing here because at() makes whole seconds.
    const DateTimeFields f = time.decode();
    return QDateTime(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second), QTimeZone::utc())
        .toMSecsSinceEpoch();
}

// Wires the window to a real front, an options database and scripted message boxes. Members are
// built in the order declared and destroyed in reverse, so the order of the fields matters.
class MeasurementSelectionWindowTest : public testsupport::OptionsDatabaseFixture {
protected:
    void SetUp() override {
        OptionsDatabaseFixture::SetUp();
        testsupport::useEnglishTexts();
        db.open(path);
        front.initialize();
        // Failed requests are reported through the last callback, which only counts them, so a
        // test can tell one report from none or two.
        window.setEnvironment({&front, &db, [](TDateTime start) { return common().isValidStartTime(start); },
                               [this] { ++webServiceErrors; }});
        // The window gets the address, so a test may assign new contents to logs before the show
        // without setting this again.
        window.logs = &logs;
    }
    void TearDown() override { front.finalize(); }

    // Call it before showModal, so that the window's header request finds the measurement.
    void serverHolds(TDateTime start, std::int64_t id) {
        loop.service.withData([&](analysis::ServiceData& data) {
            analysis::Measurement m;
            m.measurementId = id;
            m.userId = person;
            m.startTimeTz = epochMs(start);
            m.rr = {1000, 1000};
            data.measurements.push_back(m);
        });
    }

    // Runs the step inside the modal show once the answer (if any) has arrived.
    void whenListed(std::function<void()> step) {
        vcl::postToUiThread([this, step] {
            const bool listed =
                testsupport::waitUntil([&] { return window.isVisible() && !window.requestRunning(); });
            EXPECT_TRUE(listed);
            if (listed)
                step();
        });
    }

    testsupport::LoopbackService loop;
    ThreadedWSApi front{loop.api};
    DBApi db;
    MessageBoxScript boxes;
    vcl::ScopedPrompts answering{boxes};
    int webServiceErrors = 0;
    // The 11:00 log is one millisecond short of the two minutes a tick box needs; the others last
    // ten minutes.
    std::vector<NewHartwatchLog> logs = {listedLog(1, at(9, 0), 600000), listedLog(2, at(10, 0), 600000),
                                         listedLog(3, at(11, 0), 119999), listedLog(4, at(12, 0), 600000)};
    // Declared last so that it is destroyed first, while the front, database and logs it points to
    // still exist.
    TFormMeasurementSelection window;
};

} // namespace

TEST_F(MeasurementSelectionWindowTest, PersonsHeadersMarkLoadedLogsByTheRecordersStart) {
    serverHolds(at(10, 0), 5001);
    serverHolds(at(12, 30), 5002); // the corrected start of log 4 does not count
    window.userId = person;
    // Deliberately not in order of start, and log 2 is one the service already holds. On OK the
    // selection comes back sorted and without log 2.
    window.selection = {{4, at(12, 30)}, {1, at(9, 0)}, {2, at(10, 0)}};
    whenListed([&] {
        vcl::StringGrid& grid = *window.AdvStringGridLogs;
        // Four logs and the heading row, which is why the loop below starts at 1 and reads rows[r
        // - 1].
        ASSERT_EQ(grid.rowCount(), 5);
        struct Row {
            TDateTime start;
            bool tickBox;
            bool ticked;
            const char* loaded;
        };
        // The service has a header at 12:30, yet log 4 stays ticked because its recorder's start
        // is 12:00. The 11:00 log has no tick box for being short, and so carries no X.
        const Row rows[] = {{at(9, 0), true, true, ""},
                            {at(10, 0), false, false, "X"},
                            {at(11, 0), false, false, ""},
                            {at(12, 30), true, true, ""}};
        for (int r = 1; r <= 4; ++r) {
            SCOPED_TRACE(r);
            EXPECT_EQ(grid.cell(1, r), rows[r - 1].start.toDisplayText());
            EXPECT_EQ(grid.hasCheckBox(0, r), rows[r - 1].tickBox);
            // The check state is asked only where a box exists, so a row without one counts as
            // unticked.
            EXPECT_EQ(grid.hasCheckBox(0, r) && grid.isChecked(0, r), rows[r - 1].ticked);
            EXPECT_EQ(grid.cell(4, r), QString::fromLatin1(rows[r - 1].loaded));
        }
        // The end follows the corrected start: 12:30 plus 600000 ms.
        EXPECT_EQ(grid.cell(3, 4), at(12, 40).toDisplayText());
        window.HVMButtonOK->click();
    });
    window.showModal();
    EXPECT_EQ(window.result, 1);
    EXPECT_THAT(window.selection, ElementsAre(SelectedLog{1, at(9, 0)}, SelectedLog{4, at(12, 30)}));
    const auto requests = loop.service.requests("getMeasurementHeaders");
    ASSERT_EQ(requests.size(), 1u);
    // The request carries the person's id as the text of an element.
    EXPECT_THAT(requests[0].body, testing::HasSubstr(">10<"));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(MeasurementSelectionWindowTest, WithoutAPersonTheGridIsFilledAtOnce) {
    // Zero means no person, so no headers are requested and no log can be marked as loaded.
    window.userId = 0;
    window.selection = {};
    bool okEnabledAtOnce = false;
    // Posted directly rather than through whenListed, which would wait and so hide a grid that is
    // filled late.
    vcl::postToUiThread([&] {
        okEnabledAtOnce = window.HVMButtonOK->isEnabled() && window.AdvStringGridLogs->rowCount() == 5;
        EXPECT_EQ(window.AdvStringGridLogs->cell(4, 2), QString());
        EXPECT_FALSE(window.AdvStringGridLogs->isChecked(0, 1)); // not chosen: unticked
        window.HVMButtonOK->click();
    });
    window.showModal();
    EXPECT_TRUE(okEnabledAtOnce);
    EXPECT_EQ(window.result, 1);
    // OK with nothing ticked is accepted and gives an empty selection.
    EXPECT_TRUE(window.selection.empty());
    EXPECT_TRUE(loop.service.requests("getMeasurementHeaders").empty());
}

TEST_F(MeasurementSelectionWindowTest, OkWaitsForTheAnswer) {
    loop.service.script("getMeasurementHeaders", analysis::Outcome(analysis::Outcome::Normal, 400));
    window.userId = person;
    window.selection = {{1, at(9, 0)}};
    // Must be posted before the whenListed step: this one has to see the request still running,
    // while the other waits for its end.
    vcl::postToUiThread([&] {
        EXPECT_TRUE(window.requestRunning());
        EXPECT_FALSE(window.HVMButtonOK->isEnabled());
        window.HVMButtonOK->click(); // disabled: no effect
        EXPECT_TRUE(window.isVisible());
    });
    whenListed([&] {
        EXPECT_TRUE(window.HVMButtonOK->isEnabled());
        window.HVMButtonOK->click();
    });
    window.showModal();
    EXPECT_EQ(window.result, 1);
    EXPECT_THAT(window.selection, ElementsAre(SelectedLog{1, at(9, 0)}));
}

TEST_F(MeasurementSelectionWindowTest, FailedOrRefusedRequestClosesAndKeepsTheSelection) {
    struct Case {
        const char* name;
        bool busyFront;
    };
    // Both cases must look the same from outside, whether the request starts and fails or cannot
    // start at all.
    for (const Case c : {Case{"the service fails", false}, Case{"the front is busy", true}}) {
        SCOPED_TRACE(c.name);
        webServiceErrors = 0;
        loop.service.script("getMeasurementHeaders", analysis::Outcome(analysis::Outcome::ServerFault), 3);
        std::vector<User*> users;
        // The running call keeps its own continuations: a refused start must not take them over.
        bool runningCallAnswered = false;
        if (c.busyFront) {
            loop.service.script("getUsers", analysis::Outcome(analysis::Outcome::Normal, 300));
            front.onSuccess = [&runningCallAnswered](QObject*) { runningCallAnswered = true; };
            // The call has to be under way before the show, since it is what makes the front
            // refuse the window's request.
            ASSERT_TRUE(front.getUsers(nullptr, nullptr, nullptr, nullptr, false, nullptr, &users));
        }
        window.userId = person;
        // 9:05 differs from the listed 9:00, so a selection rebuilt from the logs would not pass
        // for one left alone.
        window.selection = {{1, at(9, 5)}};
        window.showModal();
        EXPECT_EQ(window.result, 2);
        EXPECT_EQ(webServiceErrors, 1);
        EXPECT_THAT(window.selection, ElementsAre(SelectedLog{1, at(9, 5)}));
        // The front must be idle before the next case, or that case would be refused for the wrong
        // reason.
        testsupport::waitUntil([&] { return !front.busy(); });
        if (c.busyFront) {
            EXPECT_TRUE(testsupport::waitUntil([&] { return runningCallAnswered; }));
        }
        // The earlier continuation refers to a variable of this loop pass, so it is replaced
        // before that variable goes away.
        front.onSuccess = [](QObject*) {};
        // The call fills the vector with raw pointers, which are the test's to delete.
        for (User* user : users)
            delete user;
        // In the busy case the scripted header fault is never used up, so it is removed here.
        loop.service.clearScript();
    }
}

TEST_F(MeasurementSelectionWindowTest, CancelDuringTheRequestDropsTheLateAnswer) {
    serverHolds(at(10, 0), 5001);
    loop.service.script("getMeasurementHeaders", analysis::Outcome(analysis::Outcome::Normal, 300));
    window.userId = person;
    window.selection = {{1, at(9, 0)}};
    vcl::postToUiThread([&] { window.HVMButtonCancel->click(); });
    window.showModal();
    EXPECT_EQ(window.result, 2);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !front.busy(); }));
    // The front being idle does not prove that a posted continuation has run, so the UI thread
    // gets more time before the checks.
    testsupport::waitFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.logList().size(), 0u); // the late answer filled nothing
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_THAT(window.selection, ElementsAre(SelectedLog{1, at(9, 0)}));
}

TEST_F(MeasurementSelectionWindowTest, InvalidTickedStartIsRefusedUntilCorrected) {
    logs = {listedLog(1, TDateTime::encode(2008, 1, 1), 600000), listedLog(2, at(10, 0), 600000)};
    window.userId = 0;
    window.selection = {{1, TDateTime::encode(2008, 1, 1)}, {2, at(10, 0)}};
    boxes.push({1, false}); // the warning at show, with its check box
    whenListed([&] {
        EXPECT_FALSE(window.AdvStringGridLogs->isChecked(0, 1)); // invalid: not ticked
        // An invalid start only keeps the row from being ticked at first; it can still be ticked
        // by hand, and then OK refuses it and the window stays open.
        window.AdvStringGridLogs->setChecked(0, 1, true);
        window.HVMButtonOK->click();
        EXPECT_TRUE(window.isVisible());
        // Stands in for an edit of the start in the first log's row. The end in column 3 must
        // follow at once, ten minutes later.
        window.AdvStringGridLogs->OnDateTimeChange(1, 1, at(8, 0).toQDateTime());
        EXPECT_EQ(window.AdvStringGridLogs->cell(3, 1), at(8, 10).toDisplayText());
        window.HVMButtonOK->click();
    });
    window.showModal();
    // One box at the show and one for the refused OK; the second OK raises none, because the start
    // is valid by then.
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].checkBoxText, testsupport::englishText("form_dezuriv_reader_text14"));
    EXPECT_TRUE(boxes.shown()[1].checkBoxText.isEmpty());
    EXPECT_EQ(window.result, 1);
    EXPECT_THAT(window.selection, ElementsAre(SelectedLog{1, at(8, 0)}, SelectedLog{2, at(10, 0)}));
    // The correction goes into the selection only; the listed log keeps the recorder's start, by
    // which loaded logs are recognised.
    EXPECT_EQ(logs[0].start.toMilliseconds(), TDateTime::encode(2008, 1, 1).toMilliseconds());
}

TEST_F(MeasurementSelectionWindowTest, ScreenshotsInEachLanguage) {
    window.userId = 0;
    window.selection = {{1, at(9, 0)}};
    for (const testsupport::Language& language : testsupport::languages()) {
        testsupport::useLanguage(language.slot);
        // Capturing the loop variable by reference works because showModal returns only after the
        // step has closed the window.
        whenListed([&] {
            testsupport::saveScreenshot(window, QStringLiteral("reading-measurement-selection"),
                                        language.code);
            testsupport::expectNoClippedText(window, QString::fromLatin1(language.code));
            window.HVMButtonCancel->click();
        });
        window.showModal();
    }
    // The language is not part of the fixture's own state, so it is put back for whatever runs
    // next.
    testsupport::useEnglishTexts();
}
