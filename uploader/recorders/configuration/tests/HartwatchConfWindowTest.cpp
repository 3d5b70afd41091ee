/*
 * Runs the real settings dialog and its wait window against a simulated recorder, from the click
 * on a button to the command received. The fixture keeps the dialog's own environment and replaces
 * the reader, the clock and the stored option; message boxes are answered by a script.
 * connectAndShow() comes first in the tests of the dialog, then a click, then the checks on
 * labels, messages and recorder. Two tests use a recorder whose erase is held back, so that the
 * wait window can be looked at while its worker runs.
 */
#include "platform/vcl/Cursor.h"
#include "platform/vcl/Timer.h"
#include "recorders/configuration/TFormHartwatchConf.h"
#include "recorders/configuration/TFormHartwatchWriter.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/MessageBoxScript.h"
#include "testsupport/Languages.h"
#include "testsupport/RecordingSleeper.h"
#include "testsupport/SimulatedRecorders.h"
#include "testsupport/TextFit.h"
#include "testsupport/Waiting.h"
#include "testsupport/Windows.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimeEdit>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <gmock/gmock.h>
#include <thread>
#include <utility>

// The first-generation settings dialog and its wait window offscreen, over hmoordrv and a
// simulated recorder.

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Owns both windows and what they depend on, so each test starts with new ones.
class HartwatchConfWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::useEnglishTexts();
        // The wait window is reached through this global pointer. It points at a member of the
        // fixture, so TearDown() has to clear it before the member is destroyed.
        FormHartwatchWriter = &writer;
        // Starts from the dialog's own environment, so the functions not replaced below, such as
        // those for the wait window and the messages, are the real ones.
        HartwatchConfFlow::Environment environment = dialog.environment();
        environment.makeReader = [this] { return std::make_unique<HartwatchDevice>(hmoorDriver(), sleeper); };
        environment.now = [] { return TDateTime::encode(2026, 12, 14, 15, 16, 17); };
        environment.loadAutoSync = [this] { return autoSyncOption; };
        environment.storeAutoSync = [this](bool value) { storedAutoSync = value; };
        dialog.setEnvironment(environment);
    }

    void TearDown() override {
        FormHartwatchWriter = nullptr;
        // The cursor belongs to the whole program and would otherwise carry over into the next
        // test.
        vcl::setScreenCursor(Qt::ArrowCursor);
    }

    // The dialog connected and shown, with no commands recorded yet.
    void connectAndShow(hmoorsim::PtyRecorder& recorder) {
        ASSERT_TRUE(dialog.connectDevice(nullptr));
        // Cleared between connecting and showing: the commands of the reading go, while a clock
        // write made as the dialog appears stays on record.
        recorder.clearCommands();
        dialog.show();
    }

    // One line of text for each message box shown, in order, with the box's own lines joined by
    // spaces.
    QStringList shownMessages() const {
        QStringList lines;
        for (const MessageBoxScript::Shown& box : prompts.shown())
            lines << box.lines.join(u' ');
        return lines;
    }

    static hmoorsim::RecorderState recorderState() {
        hmoorsim::RecorderState state = SimulatedHmoorRecorder::twoLogs();
        state.timeZone = "+0200";
        return state;
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // dialog and the wait window go while the prompts and the sleeper they use still exist.
    RecordingSleeper sleeper;
    MessageBoxScript prompts;
    vcl::ScopedPrompts scopedPrompts{prompts};
    TFormHartwatchWriter writer;
    TFormHartwatchConf dialog;
    bool autoSyncOption = false;
    std::optional<bool> storedAutoSync;
};

TEST_F(HartwatchConfWindowTest, ShowsTheRecorder) {
    SimulatedHmoorRecorder sim(recorderState());
    connectAndShow(sim.recorder);
    EXPECT_EQ(dialog.LabelSerial->text(), "HV004711");
    // The recorder has 64 free, and the dialog shows the part in use: 100 - 64 = 36.
    EXPECT_EQ(dialog.LabelMemory->text(), "36");
    EXPECT_EQ(dialog.LabelBatteryState->text(), "87");
    EXPECT_EQ(dialog.EditUserName->text(), "Test Person");
    EXPECT_EQ(dialog.EditBatteryVoltageAlarmLimit->text(), "20");
    EXPECT_TRUE(dialog.RadioButtonMemoryAlarmOff->isChecked());
    // The recorder's 30 minutes, shown as 0 hours and 30 minutes.
    EXPECT_EQ(dialog.TimePickerShutdownTime->time(), QTime(0, 30));
    EXPECT_EQ(dialog.ComboBoxTimeZone->currentText(),
              HartwatchConfTimeZones().displayForText(QStringLiteral("+0200")).displayText);
    EXPECT_THAT(sim.writes(), IsEmpty());
    EXPECT_FALSE(dialog.CheckBoxAutoSyncHartwatch->isChecked());
    dialog.close();
}

// The wait window runs the clock write on its worker and closes by itself.
TEST_F(HartwatchConfWindowTest, AutomaticSyncAtShowWritesTheClock) {
    SimulatedHmoorRecorder sim(recorderState());
    autoSyncOption = true;
    // Taken before the dialog is shown, so the time measured is at least as long as the dialog's
    // clock has been running.
    const auto started = std::chrono::steady_clock::now();
    connectAndShow(sim.recorder);
    EXPECT_THAT(sim.writes(), ElementsAre("CS8:17161514120226"));
    EXPECT_TRUE(writer.success);
    EXPECT_FALSE(writer.isVisible());
    // The written clock, advanced by the dialog's one-second ticks since.
    const QString shown = dialog.LabelTime->text();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    const TDateTime clock = TDateTime::encode(2026, 12, 14, 15, 16, 17);
    QStringList written;
    // The seconds are rounded down, so one tick more is allowed for. With 0 seconds elapsed both
    // 15:16:17 and 15:16:18 are accepted.
    for (long long tick = 0; tick <= elapsed.count() + 1; ++tick)
        written << TDateTime::fromMilliseconds(clock.toMilliseconds() + tick * 1000).toDisplayText();
    EXPECT_TRUE(written.contains(shown))
        << shown.toStdString() << " is not " << written.join(", ").toStdString();
    EXPECT_TRUE(dialog.TimerClock->enabled());
    dialog.close();
    EXPECT_FALSE(dialog.TimerClock->enabled());
}

TEST_F(HartwatchConfWindowTest, ClearShowsEmptyMemory) {
    SimulatedHmoorRecorder sim(recorderState());
    connectAndShow(sim.recorder);
    // The answer has to be ready before the click, because the question is asked and answered
    // while click() runs.
    prompts.push({6});
    dialog.ButtonClearMemory->click();
    EXPECT_THAT(sim.writes(), ElementsAre("CGERASE"));
    EXPECT_EQ(dialog.LabelMemory->text(), "0");
    EXPECT_THAT(shownMessages(), ElementsAre(testsupport::englishText("form_hartwatch_conf_text22")));
    dialog.close();
}

// Save writes the chosen zone as a sign and four digits, the option, and closes.
TEST_F(HartwatchConfWindowTest, SaveWritesTheTimeZone) {
    SimulatedHmoorRecorder sim(recorderState());
    connectAndShow(sim.recorder);
    // The option is stored by saving, but switching it on does not write the clock: the zone is
    // the one command expected.
    dialog.CheckBoxAutoSyncHartwatch->setChecked(true);
    // The entry is found by its display text, so the test does not depend on the order of the
    // list.
    dialog.ComboBoxTimeZone->setCurrentIndex(dialog.ComboBoxTimeZone->findText(
        HartwatchConfTimeZones().displayForText(QStringLiteral("+0530")).displayText));
    dialog.ButtonOK->click();
    EXPECT_THAT(sim.writes(), ElementsAre("CS2:+0530"));
    EXPECT_EQ(sim.recorder.state().timeZone, "+0530");
    EXPECT_EQ(storedAutoSync, true);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(HartwatchConfWindowTest, RefusedEntryKeepsTheDialogOpen) {
    SimulatedHmoorRecorder sim(recorderState());
    connectAndShow(sim.recorder);
    // 241 minutes, one more than the longest time accepted.
    dialog.TimePickerShutdownTime->setTime(QTime(4, 1));
    dialog.ButtonOK->click();
    EXPECT_THAT(shownMessages(), ElementsAre(testsupport::englishText("form_hartwatch_conf_error_msg6")));
    EXPECT_EQ(prompts.shown().at(0).title, testsupport::englishText("form_hartwatch_conf_text1"));
    EXPECT_THAT(sim.writes(), IsEmpty());
    EXPECT_TRUE(dialog.isVisible());
    dialog.close();
}

// The wait window reports the recorder's refusal; the recorder keeps its name.
TEST_F(HartwatchConfWindowTest, WriteRefusedByTheRecorder) {
    SimulatedHmoorRecorder sim(recorderState());
    hmoorsim::Faults faults;
    // Set before connecting, and the dialog can still be read and shown: these refusals meet the
    // write and not the reading.
    faults.refusals = {{'1', '2'}};
    sim.recorder.setFaults(faults);
    connectAndShow(sim.recorder);
    dialog.EditUserName->setText(QStringLiteral("Refused Name"));
    dialog.ButtonOK->click();
    EXPECT_FALSE(writer.success);
    EXPECT_THAT(shownMessages(), ElementsAre(testsupport::englishText("form_hartwatch_reader_text7")));
    EXPECT_EQ(sim.recorder.state().userName, "Test Person");
    // The dialog closes although the write failed; keeping it open is for refused entries and for
    // a recorder that is gone.
    EXPECT_FALSE(dialog.isVisible());
}

// Another recorder answers once the wait window opens, after the dialog saw the one it shows:
// the wait window's worker finds the other serial and writes and erases nothing; the dialog says
// that the recorder shown is no longer connected and stays open.
TEST_F(HartwatchConfWindowTest, WaitWindowWritesOnlyToTheRecorderShown) {
    // Sits in front of the script of answers and makes the swap at the moment the wait window is
    // opened. Other windows, such as the question before an erase, pass straight to the script.
    struct SwapAsTheWaitWindowOpens : vcl::Prompts {
        explicit SwapAsTheWaitWindowOpens(MessageBoxScript& script) : script(script) {}
        bool answerModal(vcl::Form& form) override {
            // The function is emptied before it is called, so the swap happens once, and the empty
            // function later shows that the wait window was opened.
            if (qobject_cast<TFormHartwatchWriter*>(&form) && swap)
                std::exchange(swap, nullptr)();
            return script.answerModal(form);
        }
        MessageBoxScript& script;
        std::function<void()> swap;
    };
    enum class Write { Save, Clock, Clear };
    const struct {
        const char* name;
        Write write;
    } cases[] = {{"save", Write::Save}, {"clock", Write::Clock}, {"clear", Write::Clear}};
    const hmoorsim::RecorderState stranger = SimulatedHmoorRecorder::anotherWithTwoLogs();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the script by assignment. The object stays where it is, so the references that
        // the fixture's scopedPrompts and the dialog's boxes rely on remain good.
        prompts = MessageBoxScript();
        SimulatedHmoorRecorder sim(recorderState());
        connectAndShow(sim.recorder);
        SwapAsTheWaitWindowOpens swapping(prompts);
        swapping.swap = [&] { sim.recorder.setState(stranger); };
        // Declared after swapping, and so destroyed before the object it refers to.
        vcl::ScopedPrompts scoped(swapping);
        // Gives the save case a change to write; without one, finding no writes would prove
        // nothing.
        dialog.EditUserName->setText(QStringLiteral("Never Written"));
        switch (c.write) {
        case Write::Save:
            dialog.ButtonOK->click();
            break;
        case Write::Clock:
            dialog.ButtonSyncTime->click();
            break;
        case Write::Clear:
            // Only the erase asks a question, so only this case needs an answer.
            prompts.push({6});
            dialog.ButtonClearMemory->click();
            break;
        }
        EXPECT_FALSE(swapping.swap) << "the wait window did not open";
        EXPECT_THAT(sim.writes(), IsEmpty());
        EXPECT_TRUE(sim.holds(stranger));
        const QStringList shown = shownMessages();
        // The last message, since the erase has its question in front. The text has a place for
        // the serial, which must be that of the recorder shown and not of the stranger.
        EXPECT_EQ(shown.isEmpty() ? QString() : shown.back(),
                  testsupport::englishText("form_multi_config_tool_device_gone").replace("%s", "HV004711"));
        EXPECT_TRUE(dialog.isVisible());
        // The same dialog serves the next case, which connects and shows it again.
        dialog.close();
    }
}

TEST_F(HartwatchConfWindowTest, NoRecorderConnected) {
    // A missing recorder makes connectDevice() return false without a message box.
    unsetenv("HMOORDRV_PORTS");
    EXPECT_FALSE(dialog.connectDevice(nullptr));
    EXPECT_THAT(shownMessages(), IsEmpty());
}

// A recorder whose erase waits until the test lets it finish, so the wait window stays up.
class GatedEraseApi : public HmoorApi {
public:
    int getDeviceCount(int* count) override {
        *count = 1;
        return 0;
    }
    int getDeviceSettings(DeviceSettingsBlock* block) override {
        *block = {};
        const int clock[7] = {0, 0, 12, 1, 1, 1, 26};
        std::copy(std::begin(clock), std::end(clock), block->clock);
        return 0;
    }
    int setDeviceSettings(const DeviceSettingsBlock*) override { return 0; }
    int getMeasurementInfo(int, MeasurementInfoBlock*) override { return 1; }
    int getMeasurementData(int, void**) override { return 1; }
    // Runs on the wait window's worker and asks every 5 milliseconds whether it may finish. Until
    // open is set it does not return, so a test has to open it before the api object goes out of
    // scope.
    int removeMeasurements() override {
        while (!open)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return 0;
    }
    int selectDevice_Index(int) override { return 0; }

    // Atomic because the test's thread sets it while the worker reads it.
    std::atomic<bool> open{false};
};

// Shows the wait window erasing through a gated recorder.
void showErasing(TFormHartwatchWriter& writer, HartwatchDevice& device) {
    writer.reader = &device;
    writer.erase = true;
    writer.setTextId(QStringLiteral("form_hartwatch_conf_text23"));
    writer.show();
}

TEST_F(HartwatchConfWindowTest, WaitWindowRefusesToCloseWhileRunning) {
    GatedEraseApi api;
    HartwatchDevice device(api, sleeper);
    showErasing(writer, device);
    // The worker is held in removeMeasurements(), so this close() must be ignored.
    writer.close();
    EXPECT_TRUE(writer.isVisible());
    api.open = true;
    // Waits for the window to close by itself; by then the worker is done with api and device,
    // which are locals of this test.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !writer.isVisible(); }));
    EXPECT_TRUE(writer.success);
    // The finished window has dropped its request, so neither the erase nor a pointer to the local
    // device is carried into a later use.
    EXPECT_FALSE(writer.erase);
    EXPECT_EQ(writer.reader, nullptr);
}

// Pictures of both windows in each language for reviewers, each checked for clipped texts.
TEST_F(HartwatchConfWindowTest, Screenshots) {
    SimulatedHmoorRecorder sim(recorderState());
    // Found once and handed to connectDevice() for each language, where the other tests pass null
    // and let the dialog search.
    HartwatchDevice device(hmoorDriver(), sleeper);
    ASSERT_TRUE(device.findDevice());
    for (const testsupport::Language& language : testsupport::languages()) {
        SCOPED_TRACE(language.code);
        // The language is chosen before the dialog is filled and shown, so that both windows take
        // their texts from it.
        testsupport::useLanguage(language.slot);
        ASSERT_TRUE(dialog.connectDevice(&device));
        dialog.show();
        testsupport::saveScreenshot(dialog, QStringLiteral("configuration-hartwatch-settings"),
                                    language.code);
        testsupport::expectNoClippedText(dialog, QStringLiteral("settings ") + QLatin1String(language.code));
        dialog.close();

        // A new gate for each language, as the one before was left open and its erase would end at
        // once.
        GatedEraseApi api;
        HartwatchDevice gated(api, sleeper);
        showErasing(writer, gated);
        testsupport::saveScreenshot(writer, QStringLiteral("configuration-hartwatch-writer"), language.code);
        testsupport::expectNoClippedText(writer, QStringLiteral("writer ") + QLatin1String(language.code));
        // Opened and waited for within the same turn, because gated and api are destroyed at its
        // end while the worker would still be using them.
        api.open = true;
        ASSERT_TRUE(testsupport::waitUntil([&] { return !writer.isVisible(); }));
    }
    // The language applies to the whole program, so it is put back for whatever runs next.
    testsupport::useEnglishTexts();
}

} // namespace
