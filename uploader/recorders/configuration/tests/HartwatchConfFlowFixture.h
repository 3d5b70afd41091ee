/*
 * Stands in for the window and the surroundings of HartwatchConfFlow, so that its logic runs
 * without a dialog. RecordingView keeps the last values the flow showed and hands back entries
 * that a test edits, while environment() supplies a fixed clock, an option held in the fixture,
 * scripted answers and a writer run on its own thread. A test makes a simulated recorder, builds
 * the flow from view and environment(), calls connect(), edits the entries and then calls the
 * flow. The environment's functions hold a pointer to the fixture, so a flow must not outlive it.
 */
#pragma once

#include "recorders/HartwatchThreads.h"
#include "recorders/configuration/HartwatchConfFlow.h"
#include "testsupport/RecordingSleeper.h"
#include "testsupport/SimulatedRecorders.h"

#include <deque>
#include <gtest/gtest.h>
#include <optional>
#include <utility>
#include <vector>

// The settings logic over hmoordrv and a simulated first-generation recorder: the recorder's
// record of commands shows what was written.

// What the window would show, and the answers its user gives.
class RecordingView : public HartwatchConfFlow::View {
public:
    void showSettings(const HartwatchSettings& settings) override { shown = settings; }
    // The zone goes straight into the entries and not into shown, which is why takeShownSettings()
    // has to carry it over.
    void selectTimeZone(const QString& displayText) override { entries_.timeZoneDisplay = displayText; }
    void showClock(TDateTime value) override { clock = value; }
    void showMemoryInUse(const QString& text) override { memoryInUse = text; }
    void setClockRunning(bool running) override { clockRunning = running; }
    bool autoSyncChecked() const override { return autoSync; }
    void setAutoSyncChecked(bool checked) override { autoSync = checked; }
    HartwatchConfEntries entries() const override { return entries_; }
    void focus(HartwatchConfField field) override { focused = field; }
    void closeDialog() override { closed = true; }

    // The entries as the window fills them from the settings read.
    void takeShownSettings() {
        const QString zone = entries_.timeZoneDisplay;
        entries_ = {};
        // Any value but 1 counts as off, and the second flag is the opposite of the first, so
        // exactly one of the pair is set.
        entries_.batteryAlarmOn = shown.batteryAlarmOn == 1;
        entries_.batteryAlarmOff = !entries_.batteryAlarmOn;
        entries_.memoryAlarmOn = shown.memoryAlarmOn == 1;
        entries_.memoryAlarmOff = !entries_.memoryAlarmOn;
        entries_.batteryAlarmLimit = QString::number(shown.batteryAlarmLimit);
        entries_.memoryAlarmLimit = QString::number(shown.memoryAlarmLimit);
        // 240 minutes become 4 hours and 0 minutes, 30 become 0 hours and 30 minutes.
        entries_.shutdownHours = shown.shutdownMinutes / 60;
        entries_.shutdownMinutes = shown.shutdownMinutes % 60;
        entries_.userName = shown.userName;
        entries_.timeZoneDisplay = zone;
    }

    // Lets a test act as the user. Edits must come after connect(), because takeShownSettings()
    // fills the entries anew.
    HartwatchConfEntries& edit() { return entries_; }

    HartwatchSettings shown;
    TDateTime clock;
    QString memoryInUse;
    bool clockRunning = false;
    bool autoSync = false;
    std::optional<HartwatchConfField> focused;
    bool closed = false;

private:
    HartwatchConfEntries entries_;
};

// The 600 milliseconds show whether a written clock is cut to the whole second: 15:16:17.600 has
// to arrive as 15:16:17.
inline const TDateTime referenceNow = TDateTime::encode(2026, 12, 14, 15, 16, 17, 600);

class HartwatchConfFlowTest : public ::testing::Test {
protected:
    HartwatchConfFlow::Environment environment() {
        HartwatchConfFlow::Environment e;
        e.makeReader = [this] { return std::make_unique<HartwatchDevice>(hmoorDriver(), sleeper); };
        e.now = [] { return referenceNow; };
        // Reads the fixture's field at the time of the call, so a test may change autoSyncOption
        // after the flow is built.
        e.loadAutoSync = [this] { return autoSyncOption; };
        e.storeAutoSync = [this](bool value) { storedAutoSync = value; };
        e.runWriter = [this](const HartwatchConfFlow::WriteRequest& request) {
            writerTexts.push_back(request.textId);
            // The hook is emptied before it is called, so it runs for one writer, and a test can
            // tell from the empty hook that a writer was reached.
            if (beforeWriter)
                std::exchange(beforeWriter, nullptr)();
            THartwatchReaderWriter writer;
            writer.reader = request.reader;
            writer.settings = request.settings;
            writer.write = request.write;
            writer.erase = request.erase;
            writer.expectedSerial = request.expectedSerial;
            writer.start();
            writer.waitFor();
            // Checked before result, so that another recorder is not reported as a plain failure.
            // Both are read after waitFor(), when the worker has ended.
            if (writer.wrongRecorder)
                return HartwatchConfFlow::WriteOutcome::OtherRecorder;
            return writer.result ? HartwatchConfFlow::WriteOutcome::Done
                                 : HartwatchConfFlow::WriteOutcome::Failed;
        };
        e.showMessage = [this](const HartwatchConfFlow::Message& message) {
            // A message is kept as one line, such as "form_multi_config_tool_device_gone
            // HV004711": the text id, then the detail and the value where they are not empty.
            QString shown = message.textId;
            for (const QString& part : {message.detail, message.value}) {
                if (!part.isEmpty())
                    shown += u' ' + part;
            }
            messages.push_back(shown);
            // Without a scripted answer the box returns 1, which is neither the 6 nor the 7 that
            // ClearAsksFirst scripts.
            if (answers.empty())
                return 1;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        };
        e.processMessages = [] {};
        return e;
    }

    // Connects to the simulated recorder and starts from what it showed, with no commands recorded.
    void connect(HartwatchConfFlow& flow, hmoorsim::PtyRecorder& recorder) {
        // A failed ASSERT leaves this helper but not the test that called it, which then goes on.
        ASSERT_TRUE(flow.connectDevice(nullptr));
        view.takeShownSettings();
        recorder.clearCommands();
    }

    static hmoorsim::RecorderState recorderState(const char* timeZone = "+0530") {
        hmoorsim::RecorderState state = SimulatedHmoorRecorder::twoLogs();
        state.timeZone = timeZone;
        return state;
    }

    RecordingSleeper sleeper;
    RecordingView view;
    bool autoSyncOption = false;
    // Empty until the flow stores the option, so a stored false can be told from nothing stored.
    std::optional<bool> storedAutoSync;
    std::vector<QString> writerTexts;
    std::vector<QString> messages;
    std::deque<int> answers;
    // Runs once as the next wait window opens, before its worker reads the recorder.
    std::function<void()> beforeWriter;
};
