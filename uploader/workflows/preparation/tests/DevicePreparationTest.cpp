/*
 * Runs the preparation window modally against simulated recorders and a loopback service, then
 * checks the recorder, the service data and the boxes shown. Because showModal returns only when
 * the window has ended, everything that happens meanwhile is arranged beforehand: answers are
 * queued, and a hook or timer changes the recorder at the right moment. Several tests stop the run
 * halfway and check that no recorder is erased and no assessment is tied to one.
 */
#include "PreparationFixture.h"
#include "recorders/NewHartwatchRecords.h"
#include "shell/common/TCommon.h"
#include "shell/texts/TLocalizationHandler.h"
#include "testsupport/ServiceErrorBox.h"
#include "testsupport/SimulatedRecorders.h"
#include "testsupport/Windows.h"
#include "workflows/preparation/DevicePreparator.h"
#include "workflows/preparation/TFormDevicePreparation.h"

#include <QTimer>

namespace {

using Strings = QStringList;

// One preparation window over the real recorder side (both driver libraries, simulated
// recorders) and the loopback service.
class DevicePreparationTest : public LoopbackPreparation {
protected:
    // The window keeps a pointer to this object, so it must be declared first. Many tests have a
    // local of the same name, the simulated recorder, which hides this member there.
    DevicePreparator recorder;
    TFormDevicePreparation window{nullptr, &recorder, &services};

    // Sets the window up, runs it to its end and returns its result. The program clock is read
    // just before and just after, which gives expectReferenceClock its limits.
    int prepare(std::int64_t assessmentId, int generation = 0, const QString& deviceName = {},
                bool askBeforeErase = true) {
        window.assessmentId = assessmentId;
        window.setDevice(generation, deviceName);
        window.askBeforeErase = askBeforeErase;
        before = common().now();
        window.showModal();
        after = common().now();
        return window.result;
    }

    // The recorder got the program's reference clock of some moment of the run, in whole seconds.
    void expectReferenceClock(TDateTime set) const {
        // The recorder drops the fraction of a second, so its clock may lie up to 999 ms before
        // the start. If the run starts at 10:00:05.700 and the clock is set at 10:00:05.900, it
        // holds 10:00:05.000, which is 700 ms early and still accepted.
        EXPECT_GT(set.toMilliseconds(), before.toMilliseconds() - 1000);
        EXPECT_LE(set.toMilliseconds(), after.toMilliseconds());
    }

    TDateTime before, after;
};

// The full run in order: the question about erasing, the battery notice, the recorder's clock and
// measurements, and then the three service calls.
TEST_F(DevicePreparationTest, Hw2RecorderTiedToTheAssessment) {
    SimulatedHw2Recorders sim;
    auto recorder = sim.addRecorder("HW0000000031", {1001, 1002});
    prompts.push({vcl::mrYes});
    prompts.push({vcl::mrOk}); // battery 80: charge it

    EXPECT_EQ(prepare(102), 0);

    EXPECT_EQ(prompts.messages(), (QStringList{localizedText("form_prepare_devices_text88"),
                                               localizedText("form_prepare_devices_text15")}));
    EXPECT_TRUE(recorder->measurements().empty());
    // Converting the clock can yield no value, so this is asserted before the result is
    // dereferenced.
    const auto clock = clockToDateTime(recorder->clock());
    ASSERT_TRUE(clock);
    expectReferenceClock(*clock);
    EXPECT_EQ(operations(), (Strings{"getAssessment", "setAssessmentDevice", "setSomeDeviceStatistics"}));
    // A local copy keeps the data alive for the pointers that findAssessment returns in the lines
    // below.
    analysis::ServiceData stored = data();
    EXPECT_EQ(stored.findAssessment(102)->deviceName, "HW0000000031");
    ASSERT_FALSE(stored.reservations.empty());
    EXPECT_EQ(stored.reservations.back().deviceName, "HW0000000031");
    EXPECT_EQ(stored.reservations.back().assessmentId, 102);
    ASSERT_EQ(stored.deviceStatistics.size(), 1u);
    EXPECT_EQ(stored.deviceStatistics[0].name, "HW0000000031");
    // The recorder held only two measurements, so the 12 reported is not the number that was
    // stored on it.
    EXPECT_EQ(stored.deviceStatistics[0].measurementCount, 12);
    EXPECT_EQ(stored.deviceStatistics[0].totalDuration, 36000);
    for (int step = 1; step <= 4; ++step)
        EXPECT_EQ(window.stepIcon(step), TFormDevicePreparation::IconDone);
}

// A first-generation recorder takes the same path, but no statistics are sent for it, so the
// operations end with setAssessmentDevice.
TEST_F(DevicePreparationTest, FirstGenerationRecorderTiedToTheAssessment) {
    SimulatedHmoorRecorder sim(SimulatedHmoorRecorder::twoLogs());
    prompts.push({vcl::mrYes});
    prompts.push({vcl::mrOk}); // battery 87

    EXPECT_EQ(prepare(104), 0);

    EXPECT_TRUE(sim.recorder.state().measurements.empty());
    EXPECT_EQ(operations(), (Strings{"getAssessment", "setAssessmentDevice"}));
    EXPECT_EQ(data().findAssessment(104)->deviceName, "HV004711");
    const hmoorsim::ClockFields clock = sim.recorder.state().clock;
    // The fields run from the second upwards, with the weekday at index 5 left out here. The year
    // has two digits, so 26 becomes 2026.
    const TDateTime set =
        TDateTime::encode(2000 + clock[6], clock[4], clock[3], clock[2], clock[1], clock[0]);
    expectReferenceClock(set);
}

// The hook removes the recorder while the erase question, box 0, is open. The Yes was given for
// HW0000000031 and must not be applied to HW0000000032, which now answers in its place.
TEST_F(DevicePreparationTest, RecorderSwappedWhileTheQuestionIsOpenIsNotErased) {
    SimulatedHw2Recorders sim;
    sim.addRecorder("HW0000000031", {1001});
    auto other = sim.addRecorder("HW0000000032", {2001});
    prompts.push({vcl::mrYes});
    prompts.beforeAnswer = [&](int box) {
        if (box == 0)
            sim.simulator.removeRecorder("HW0000000031");
    };
    prompts.push({vcl::mrOk});

    EXPECT_EQ(prepare(102), 1);

    EXPECT_EQ(other->measurements().size(), 1u);
    // The other recorder still shows its old time in 2024, so its clock was not written either.
    EXPECT_EQ(clockToDateTime(other->clock()), TDateTime::encode(2024, 3, 15, 10, 30, 0));
    EXPECT_EQ(prompts.messages().back(), localizedText("form_hartwatch_reader_text7"));
    EXPECT_EQ(operations(), Strings{"getAssessment"});
    EXPECT_FALSE(data().findAssessment(102)->deviceName);
}

// The same with a first-generation recorder: the one now answering keeps its name, settings,
// clock and measurements.
TEST_F(DevicePreparationTest, FirstGenerationRecorderSwappedWhileTheQuestionIsOpenIsNotWritten) {
    SimulatedHmoorRecorder sim(SimulatedHmoorRecorder::twoLogs());
    const hmoorsim::RecorderState stranger = SimulatedHmoorRecorder::anotherWithTwoLogs();
    prompts.push({vcl::mrYes});
    prompts.beforeAnswer = [&](int box) {
        if (box == 0)
            sim.recorder.setState(stranger);
    };
    prompts.push({vcl::mrOk});

    EXPECT_EQ(prepare(104), 1);

    // No write at all may reach the stranger, and its whole state is compared as well.
    EXPECT_TRUE(sim.writes().empty());
    EXPECT_TRUE(sim.holds(stranger));
    EXPECT_EQ(prompts.messages().back(), localizedText("form_hartwatch_reader_text7"));
    EXPECT_EQ(operations(), Strings{"getAssessment"});
    EXPECT_FALSE(data().findAssessment(104)->deviceName);
}

// The window's close box is pressed while its erase waits for a recorder that does not answer:
// the window stays open (the close asks for the abort), and it ends without erasing or tying the
// recorder once the erase has failed.
TEST_F(DevicePreparationTest, CloseBoxDuringASilentEraseAbortsAndKeepsTheWindowUntilItsEnd) {
    SimulatedHw2Recorders sim;
    auto recorder = sim.addRecorder("HW0000000031", {1001});
    // The recorder answers normally up to the erase command and is silent from there on, which
    // holds the window in that step.
    silenceFrom(*recorder, hw2command::erase);
    prompts.push({vcl::mrYes});
    // Looks for the erase without holding the event loop, which the window's steps run in too.
    bool openAfterTheCloseBox = false;
    // The timer fires inside the event loop that showModal runs, so it can act while prepare has
    // not returned yet.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!hasReceived(*recorder, hw2command::erase))
            return;
        // Stopped before the close box is pressed, so that a later tick cannot press it a second
        // time.
        watch.stop();
        testsupport::pressCloseBox(window);
        openAfterTheCloseBox = window.isVisible();
    });
    watch.start(5);

    EXPECT_NE(prepare(102), PreparationFlow::Prepared);

    ASSERT_TRUE(hasReceived(*recorder, hw2command::erase));
    EXPECT_TRUE(openAfterTheCloseBox) << "the window closed under the erase";
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(recorder->measurements().size(), 1u);
    EXPECT_FALSE(data().findAssessment(102)->deviceName);
}

// With no measurements and a full battery neither the erase question nor the battery notice
// appears. The one queued answer is therefore for the service error.
TEST_F(DevicePreparationTest, ReservationFaultAfterTheClockWasSet) {
    SimulatedHw2Recorders sim;
    auto recorder = sim.addRecorder("HW0000000031", {});
    hw2sim::StatusFields status = recorder->status();
    status.batteryLevel = 100;
    recorder->setStatus(status);
    failEveryTry("setAssessmentDevice");
    prompts.push({vcl::mrOk});

    EXPECT_EQ(prepare(102), 1);

    EXPECT_TRUE(
        testsupport::showsServiceFailure(prompts.messages(), front, ServiceFailureKind::ServiceFault));
    // The main window's box, as every service error of the preparation.
    EXPECT_EQ(prompts.shown().back().title, localizedText("form_main_message_title"));
    EXPECT_EQ(window.stepIcon(1), TFormDevicePreparation::IconDone);
    // Step 1 keeps its done icon although the run failed in step 4, so the user can see how far it
    // came.
    EXPECT_EQ(window.stepIcon(4), TFormDevicePreparation::IconFailed);
    // The statistics come after the reservation and are not sent once that has failed.
    EXPECT_EQ(data().deviceStatistics.size(), 0u);
}

TEST_F(DevicePreparationTest, NamedRecorderMissing) {
    SimulatedHw2Recorders sim;
    auto recorder = sim.addRecorder("HW0000000031", {1001});
    prompts.push({vcl::mrOk});

    // Erasing without a question is allowed here, so only the name that does not match protects
    // the connected recorder.
    EXPECT_EQ(prepare(102, 2, "HW0000000099", false), 1);

    EXPECT_EQ(prompts.messages(),
              QStringList{localizedText("form_prepare_devices_text86").replace("%s", "HW0000000099")});
    EXPECT_EQ(recorder->measurements().size(), 1u);
    // The recorder is looked for before the service is asked, so a missing one costs no service
    // call.
    EXPECT_TRUE(operations().empty());
}

} // namespace
