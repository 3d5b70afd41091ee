/*
 * Runs the online and offline load windows end to end against simulated recorders and a loopback
 * web service. Each test fills a window's items, lets showModal carry the run through, and then
 * checks the service's requests, the files, the message boxes or the logs left on the recorders.
 * The fixture owns the simulator, service, prompts and backup folder, and useTestEnvironment has
 * to connect a window to them before it is shown. Because showModal blocks, whatever must happen
 * during a run is queued or hooked in beforehand.
 */
#include "files/SdfReader.h"
#include "recorders/NewHartwatchDevice.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/MessageBoxScript.h"
#include "testsupport/Languages.h"
#include "testsupport/LoopbackService.h"
#include "testsupport/SimulatedRecorders.h"
#include "testsupport/TextFit.h"
#include "testsupport/Waiting.h"
#include "testsupport/Windows.h"
#include "webservice/ThreadedWSApi.h"
#include "workflows/multiload/TFormMultiLoad.h"
#include "workflows/multiload/TFormMultiLoadOfflineProgress.h"
#include "workflows/multiload/ThreadedLoadServices.h"
#include "workflows/multiload/tests/RecorderFixtures.h"

#include <QDir>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace multiload;
using testing::ElementsAre;
using namespace multiloadtest;

namespace {

// Message boxes answered by the script; `beforeAnswer` runs first, while the run's window is up.
class Prompts : public MessageBoxScript {
public:
    bool answerModal(vcl::Form& form) override {
        // Empty unless a test sets it, and calling an empty std::function would throw.
        if (beforeAnswer)
            beforeAnswer();
        return MessageBoxScript::answerModal(form);
    }
    std::function<void()> beforeAnswer;
};

class MultiLoadWindowTest : public testing::Test {
protected:
    // English comes first because the tests compare window and message texts with englishText. The
    // items in the tests refer to these two logs by id and start: log 1 at 09:00 on the first
    // recorder, log 5 at 10:00 on the second.
    void SetUp() override {
        testsupport::useEnglishTexts();
        front.initialize();
        sim.simulator.addRecorder("HWAAAA000001")->addMeasurement(measurement(1, 9));
        sim.simulator.addRecorder("HWBBBB000002")->addMeasurement(measurement(5, 10));
    }
    // googletest calls this before the fixture's members are destroyed, so the front is finalized
    // while the loopback service it talks to still exists.
    void TearDown() override { front.finalize(); }

    // Starts from the program's own environment and replaces just the parts a test must control.
    // The lambdas capture the fixture, so a window must not outlive it; the tests keep their
    // windows as locals.
    template <class Window> void useTestEnvironment(Window& window) {
        LoadProgressWindow::Environment environment = programLoadEnvironment();
        environment.run.services = &services;
        environment.run.pollIntervalMs = 20;
        environment.run.backupFolder = [this](const QString&, std::int64_t) { return backups.path(); };
        environment.run.exportRRFiles = [] { return true; };
        // Counted instead of shown, so that a test can assert that no service error was reported.
        environment.showWebServiceErrorMessage = [this] { ++serviceErrors; };
        window.setEnvironment(environment);
    }

    // Takes a copy inside withData, so the checks work on a snapshot and not on the service's own
    // list.
    std::vector<analysis::Measurement> stored() {
        std::vector<analysis::Measurement> list;
        loop.service.withData([&](analysis::ServiceData& data) { list = data.measurements; });
        return list;
    }

    // The order of these members matters: the front is built on loop's api, the services on the
    // front, and the prompt scope on the prompts. Destruction runs in reverse, so each user goes
    // before what it refers to.
    SimulatedHw2Recorders sim;
    testsupport::LoopbackService loop{true};
    ThreadedWSApi front{loop.api};
    ThreadedLoadServices services{front};
    Prompts prompts;
    vcl::ScopedPrompts answering{prompts};
    QTemporaryDir backups;
    int serviceErrors = 0;
};

} // namespace

TEST_F(MultiLoadWindowTest, UploadsEachRecorderToItsPersonOverHttpsAndKeepsTheLogs) {
    TFormMultiLoad window;
    useTestEnvironment(window);
    // The first item carries assessment 100. The second leaves the default 0, which has to reach
    // the service as no assessment at all.
    window.items = {item("HWAAAA000001", {{1, at(9, 0)}}, 10, 100),
                    item("HWBBBB000002", {{5, at(10, 0)}}, 11)};

    window.showModal();

    EXPECT_TRUE(window.succeeded);
    // The recorders are handled one after the other: the second one's headers are requested only
    // after the first one's measurements were created.
    EXPECT_THAT(loop.operations(),
                ElementsAre("getMeasurementHeaders", "setSomeDeviceStatistics", "createMeasurements",
                            "getMeasurementHeaders", "setSomeDeviceStatistics", "createMeasurements"));
    std::vector<analysis::Measurement> uploaded;
    for (const analysis::Measurement& m : stored()) {
        // Entries without a device name are not uploads from a recorder and are left out of the
        // count.
        if (m.deviceName)
            uploaded.push_back(m);
    }
    ASSERT_EQ(uploaded.size(), 2u);
    EXPECT_EQ(uploaded[0].userId, 10);
    EXPECT_EQ(uploaded[0].assessmentId, 100);
    EXPECT_EQ(uploaded[0].deviceName, "HWAAAA000001");
    EXPECT_EQ(uploaded[0].rr, beatsOf(measurement(1, 9)));
    EXPECT_EQ(uploaded[1].userId, 11);
    EXPECT_FALSE(uploaded[1].assessmentId.has_value());
    EXPECT_EQ(uploaded[1].rr, beatsOf(measurement(5, 10)));
    EXPECT_EQ(QDir(backups.path()).entryList({"*.sdf"}, QDir::Files).size(), 2);
    EXPECT_THAT(prompts.messages(u' '),
                ElementsAre(testsupport::englishText("form_multi_device_upload_text40")));
    EXPECT_EQ(prompts.shown().at(0).title, testsupport::englishText("form_multi_device_upload_text33"))
        << "titled as the run's own window";
    NewHartwatchDevice device(hw2Driver());
    // An online load leaves the logs on the recorders: each still has the one that SetUp gave it.
    EXPECT_EQ(device.getMeasurementCount(0), 1);
    EXPECT_EQ(device.getMeasurementCount(1), 1);
    EXPECT_TRUE(window.items.empty());
}

TEST_F(MultiLoadWindowTest, TheCloseBoxAbortsAndTheWindowWaitsForTheRunningStep) {
    TFormMultiLoad window;
    useTestEnvironment(window);
    window.items = {item("HWAAAA000001", {{1, at(9, 0)}}, 10), item("HWBBBB000002", {{5, at(10, 0)}}, 11)};
    // The headers answer late; the close box is pressed while the call runs.
    loop.service.script("getMeasurementHeaders", analysis::Outcome(analysis::Outcome::ServerFault, 300));
    // The timer fires once showModal runs its event loop. Waiting for the first request makes sure
    // that the close box is pressed while the headers call is under way, not before it.
    QTimer::singleShot(0, &window, [&] {
        EXPECT_TRUE(testsupport::waitUntil([&] { return !loop.service.requests().empty(); }));
        testsupport::pressCloseBox(window);
        // Closing does not hide the window at once: it stays up with a disabled, relabelled button
        // until the running step has ended.
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(window.ButtonAbort->isEnabled());
        EXPECT_EQ(window.ButtonAbort->text(), testsupport::englishText("gen_button_aborting"));
    });

    window.showModal();

    EXPECT_FALSE(window.succeeded);
    EXPECT_EQ(serviceErrors, 0); // a failure after an abort is not shown
    EXPECT_TRUE(prompts.messages(u' ').isEmpty());
    // The front may retry the failed read; nothing after the headers is sent.
    EXPECT_THAT(loop.operations(), testing::Each(QString("getMeasurementHeaders")));
}

// Closed as soon as it shows, before its run has begun: the window says it aborts, and it does.
TEST_F(MultiLoadWindowTest, TheCloseBoxBeforeTheRunBeginsAbortsIt) {
    TFormMultiLoad window;
    useTestEnvironment(window);
    window.items = {item("HWAAAA000001", {{1, at(9, 0)}}, 10)};
    // Posted from the show itself, so the close comes before the run's start.
    testsupport::EventWatch shown(window, QEvent::Show, [&] {
        QMetaObject::invokeMethod(
            &window,
            [&] {
                testsupport::pressCloseBox(window);
                EXPECT_EQ(window.ButtonAbort->text(), testsupport::englishText("gen_button_aborting"));
            },
            Qt::QueuedConnection);
    });

    window.showModal();

    EXPECT_FALSE(window.succeeded);
    // Unlike an abort during a step, this one comes early enough that not even the headers are
    // requested.
    EXPECT_TRUE(loop.operations().isEmpty());
    EXPECT_TRUE(prompts.messages(u' ').isEmpty());
}

TEST_F(MultiLoadWindowTest, OfflineWindowSavesEveryRecorderAndMarksBothSteps) {
    TFormMultiLoadOfflineProgress window;
    useTestEnvironment(window);
    QTemporaryDir folder;
    // Both items share the path prefix "group", so the files are told apart by the log's start
    // alone: 5 March 2024, 10:00 becomes group_05_03_2024_10_00_00.
    auto a = item("HWAAAA000001", {{1, at(9, 0)}}, 0);
    a.path = folder.filePath("group");
    auto b = item("HWBBBB000002", {{5, at(10, 0)}}, 0);
    b.path = folder.filePath("group");
    window.items = {a, b};

    window.showModal();

    EXPECT_TRUE(window.succeeded);
    EXPECT_EQ(window.ProgressBarOverall->value(), window.ProgressBarOverall->maximum());
    EXPECT_EQ(window.stepMark(LoadStep::Read), StepMark::Done);
    EXPECT_EQ(window.stepMark(LoadStep::Save), StepMark::Done);
    TDateTime start;
    std::vector<std::uint16_t> rr;
    QString notes;
    // Zero is the parser's success code. The assertion is fatal because the beats compared next
    // are filled in by this call.
    ASSERT_EQ(SdfReader::parseSdfFile(folder.filePath("group_05_03_2024_10_00_00.sdf"), start, rr, notes), 0);
    EXPECT_EQ(rr, beatsOf(measurement(5, 10)));
    EXPECT_TRUE(QFile::exists(folder.filePath("group_05_03_2024_09_00_00.csv.zip")));
    EXPECT_TRUE(loop.service.requests().empty());
    EXPECT_THAT(prompts.messages(u' '), ElementsAre(testsupport::englishText("form_multi_offline_text10")));
    EXPECT_EQ(prompts.shown().at(0).title, testsupport::englishText("form_multi_offline_text8"))
        << "titled as the run's own window";
}

// A chosen log listed for an hour whose beats sum to less than two minutes: online it is dropped
// once read and only the other log is sent, offline both are saved. Neither run erases the
// recorder, which keeps both logs.
TEST_F(MultiLoadWindowTest, ALogTooShortOnceReadLeavesTheRecorderWhole) {
    auto recorder = sim.simulator.recorder("HWAAAA000001");
    // 100 beats of about 800 ms make 80 seconds, below the two minutes, although the log is listed
    // from 13:00 to 14:00. The default 200 beats of log 1 make about 160 seconds and pass.
    recorder->addMeasurement(measurement(2, 13, 0, 0, 100));
    const auto chosen = item("HWAAAA000001", {{1, at(9, 0)}, {2, at(13, 0)}}, 10);
    // Both passes use the same simulated recorder, so the offline pass finds two logs only if the
    // online pass erased nothing.
    for (const LoadMode mode : {LoadMode::Online, LoadMode::Offline}) {
        SCOPED_TRACE(mode == LoadMode::Online ? "online" : "offline");
        QTemporaryDir folder;
        if (mode == LoadMode::Online) {
            TFormMultiLoad window;
            useTestEnvironment(window);
            window.items = {chosen};
            window.showModal();
            EXPECT_TRUE(window.succeeded);
            std::vector<analysis::Measurement> uploaded;
            for (const analysis::Measurement& m : stored())
                if (m.deviceName)
                    uploaded.push_back(m);
            ASSERT_EQ(uploaded.size(), 1u);
            EXPECT_EQ(uploaded[0].rr, beatsOf(measurement(1, 9)));
        } else {
            TFormMultiLoadOfflineProgress window;
            useTestEnvironment(window);
            window.items = {chosen};
            window.items[0].path = folder.filePath("group");
            window.showModal();
            EXPECT_TRUE(window.succeeded);
            EXPECT_EQ(QDir(folder.path()).entryList({"*.sdf"}, QDir::Files),
                      (QStringList{"group_05_03_2024_09_00_00.sdf", "group_05_03_2024_13_00_00.sdf"}));
        }
        // Checked after each pass, both as the command received and as the logs that remain.
        EXPECT_FALSE(hasReceived(*recorder, hw2command::erase)) << "the recorder was told to erase";
        EXPECT_EQ(recorder->measurements().size(), 2u);
    }
}

TEST_F(MultiLoadWindowTest, ScreenshotsInEveryLanguageWithoutClippedTexts) {
    // A recorder that is not connected: the run stops at its message, with the window filled in.
    auto missing = item("HWZZZZ000009", {{1, at(9, 0)}}, 10);
    missing.path = backups.filePath("group");
    // Made before the language is chosen, as the program makes its windows at start.
    TFormMultiLoad online;
    TFormMultiLoadOfflineProgress offline;
    const std::pair<LoadProgressWindow*, const char*> windows[] = {
        {&online, "TFormMultiLoad"}, {&offline, "TFormMultiLoadOfflineProgress"}};
    for (const testsupport::Language& language : testsupport::languages()) {
        SCOPED_TRACE(language.code);
        testsupport::useLanguage(language.slot);
        // The two windows are shown again for each language, so their environment and items are
        // set anew before every showing.
        for (const auto& entry : windows) {
            auto* const window = entry.first;
            const auto name = entry.second;
            useTestEnvironment(*window);
            window->items = {missing, item("HWAAAA000001", {{1, at(9, 0)}}, 10)};
            // The checks run from inside the message box, the moment at which the window is up and
            // filled in. The missing recorder is the first of two items, hence "(1/2)", and the
            // run ends there without success.
            prompts.beforeAnswer = [window, name, &language] {
                testsupport::saveScreenshot(*window, name, language.code);
                testsupport::expectNoClippedText(*window, QString(name) + " " + language.code);
                EXPECT_TRUE(window->LabelDeviceInfo->text().contains("HWZZZZ000009 (1/2)"));
            };
            window->showModal();
            EXPECT_FALSE(window->succeeded);
        }
    }
    // The last hook still refers to the loop's language, so it must not be left in place after the
    // loop.
    prompts.beforeAnswer = nullptr;
    testsupport::useEnglishTexts();
}
