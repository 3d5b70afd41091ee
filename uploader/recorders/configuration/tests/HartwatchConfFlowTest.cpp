/*
 * Drives HartwatchConfFlow against a simulated recorder and judges it by the commands the recorder
 * received, the messages shown and the state of the view. The usual course is connect(), a change
 * to the entries or to the simulator, one call such as save(), clearMemory(), syncTime() or
 * shown(), and then the checks. connect() clears the commands of the search and the reading, so
 * what is recorded afterwards comes from the call under test. Tests with a table of cases build a
 * new simulator and flow and reset the view for each case, because the fixture lives through the
 * whole test.
 */
#include "HartwatchConfFlowFixture.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Calls connectDevice() directly, without the fixture's connect(), so the view holds just what the
// flow itself put there.
TEST_F(HartwatchConfFlowTest, ShowsWhatTheRecorderHolds) {
    SimulatedHmoorRecorder sim(recorderState("-0500"));
    HartwatchConfFlow flow(view, environment());
    ASSERT_TRUE(flow.connectDevice(nullptr));
    EXPECT_EQ(view.shown.serial, "HV004711");
    EXPECT_EQ(view.shown.freeMemory, 64);
    EXPECT_EQ(view.clock, TDateTime::encode(2014, 3, 2, 9, 5, 3));
    // The expected zone comes from the catalogue, so the test does not depend on its wording. Two
    // empty texts would also be equal, hence the check that the shown one is not empty.
    const auto expectedZone = HartwatchConfTimeZones().displayForText(QStringLiteral("-0500"));
    EXPECT_EQ(view.entries().timeZoneDisplay, expectedZone.displayText);
    EXPECT_FALSE(view.entries().timeZoneDisplay.isEmpty());
    EXPECT_THAT(messages, IsEmpty());
    // Outside the program's end, closed() lets the reader go, and reader() returns null from then
    // on.
    flow.closed();
    EXPECT_EQ(flow.reader(), nullptr);
}

TEST_F(HartwatchConfFlowTest, NoRecorderConnected) {
    // No simulator is made here, and the variable is removed in case an earlier test left it set.
    // The removal lasts for the process until something sets it again. A search that finds nothing
    // returns false without a message.
    unsetenv("HMOORDRV_PORTS");
    HartwatchConfFlow flow(view, environment());
    EXPECT_FALSE(flow.connectDevice(nullptr));
    EXPECT_EQ(flow.reader(), nullptr);
    EXPECT_THAT(messages, IsEmpty());
}

// With automatic synchronisation the clock is written at once, to the whole second of the
// program's clock, and nothing else.
TEST_F(HartwatchConfFlowTest, AutomaticClockSyncAtShow) {
    SimulatedHmoorRecorder sim(recorderState());
    HartwatchConfFlow flow(view, environment());
    connect(flow, sim.recorder);
    // Set after connecting and still obeyed, so the flow must load the option no earlier than in
    // shown().
    autoSyncOption = true;
    flow.shown();
    // The command starts with second 17, minute 16, hour 15, day 14 and month 12, and ends with
    // the year as 26. ElementsAre is exact, so a second command would fail the test.
    EXPECT_THAT(sim.writes(), ElementsAre("CS8:17161514120226"));
    EXPECT_THAT(writerTexts, ElementsAre("form_hartwatch_conf_text25"));
    // The view gets the time that was written, without the 600 milliseconds of referenceNow.
    EXPECT_EQ(view.clock, TDateTime::encode(2026, 12, 14, 15, 16, 17));
    EXPECT_TRUE(view.autoSync);
    EXPECT_TRUE(view.clockRunning);
}

// autoSyncOption keeps its initial false, so showing the window must leave the recorder's clock
// alone.
TEST_F(HartwatchConfFlowTest, NoSyncAtShowWhenSwitchedOff) {
    SimulatedHmoorRecorder sim(recorderState());
    HartwatchConfFlow flow(view, environment());
    connect(flow, sim.recorder);
    flow.shown();
    EXPECT_THAT(sim.writes(), IsEmpty());
    EXPECT_FALSE(view.autoSync);
}

// Only what the user changed reaches the recorder; the zone goes as a sign and four digits.
TEST_F(HartwatchConfFlowTest, SaveWritesOnlyTheChangedSettings) {
    // The simulator starts at +0200 in this test, so choosing the +0530 zone is a real change. Its
    // display text is looked up because the entries hold the text of the list and not the offset.
    const HartwatchConfTimeZones zones;
    const QString india = zones.displayForText(QStringLiteral("+0530")).displayText;
    const struct {
        const char* name;
        std::function<void(HartwatchConfEntries&)> change;
        // The commands expected, in the order sent and as raw bytes. In the 8-bit name 0xE4 is ä
        // and 0xD6 is Ö, one byte for each letter, where UTF-8 would take two.
        std::vector<std::string> writes;
    } cases[] = {
        {"nothing changed", [](HartwatchConfEntries&) {}, {}},
        {"user name",
         [](HartwatchConfEntries& e) { e.userName = QStringLiteral("Maija M"); },
         {"CS1:Maija M"}},
        {"user name of 8-bit letters, sent as the recorder stores them",
         [](HartwatchConfEntries& e) { e.userName = QStringLiteral("Päivi Östman"); },
         {"CS1:P\xe4ivi \xd6stman"}},
        {"time zone", [&](HartwatchConfEntries& e) { e.timeZoneDisplay = india; }, {"CS2:+0530"}},
        {"battery alarm off and its limit",
         [](HartwatchConfEntries& e) {
             // The two flags stand for a pair of radio buttons, so both change together. Clearing
             // one alone would leave no choice made, which the entry check refuses.
             e.batteryAlarmOn = false;
             e.batteryAlarmOff = true;
             e.batteryAlarmLimit = QStringLiteral("35");
         },
         {"CS3:35", "CS6:0"}},
        {"memory alarm on, shutdown 04:00",
         [](HartwatchConfEntries& e) {
             e.memoryAlarmOn = true;
             e.memoryAlarmOff = false;
             // Sent as minutes: 4 * 60 + 0 = 240, the longest time the entry check accepts.
             e.shutdownHours = 4;
             e.shutdownMinutes = 0;
         },
         {"CS7:1", "CS9:240"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedHmoorRecorder sim(recorderState("+0200"));
        view = RecordingView();
        HartwatchConfFlow flow(view, environment());
        connect(flow, sim.recorder);
        // Has to follow connect(), which overwrites the entries with what the recorder holds.
        c.change(view.edit());
        flow.save();
        EXPECT_EQ(sim.writes(), c.writes);
        EXPECT_THAT(messages, IsEmpty());
        // The window closes even when nothing was changed, as the first case shows.
        EXPECT_TRUE(view.closed);
        EXPECT_EQ(storedAutoSync, false);
    }
    // writerTexts is not cleared between the cases, so this looks at the text of the last wait
    // window, opened for the memory alarm and shutdown case.
    EXPECT_EQ(writerTexts.back(), "form_hartwatch_conf_text24");
}

// Each refused entry names its message, focuses its control and writes nothing.
TEST_F(HartwatchConfFlowTest, RefusedEntriesWriteNothing) {
    // The simulator holds +0200 and valid settings, so the one change made by a case is the sole
    // reason for its refusal.
    const struct {
        const char* name;
        std::function<void(HartwatchConfEntries&)> change;
        HartwatchConfField field;
        const char* message;
    } cases[] = {
        {"shutdown 04:01",
         [](HartwatchConfEntries& e) {
             // 4 * 60 + 1 = 241 minutes, one above the limit.
             e.shutdownHours = 4;
             e.shutdownMinutes = 1;
         },
         HartwatchConfField::ShutdownTime, "form_hartwatch_conf_error_msg6"},
        {"battery limit 100", [](HartwatchConfEntries& e) { e.batteryAlarmLimit = QStringLiteral("100"); },
         HartwatchConfField::BatteryAlarmLimit, "form_hartwatch_conf_error_msg4"},
        {"no time zone", [](HartwatchConfEntries& e) { e.timeZoneDisplay.clear(); },
         HartwatchConfField::TimeZone, "form_hartwatch_conf_error_msg7"},
        {"user name the recorder cannot store",
         [](HartwatchConfEntries& e) { e.userName = QStringLiteral("Łukasz"); }, HartwatchConfField::UserName,
         "form_hartwatch_conf_error_user_name_latin1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedHmoorRecorder sim(recorderState("+0200"));
        view = RecordingView();
        // ElementsAre needs exactly one message, so those of the case before must go.
        messages.clear();
        HartwatchConfFlow flow(view, environment());
        connect(flow, sim.recorder);
        c.change(view.edit());
        flow.save();
        EXPECT_THAT(messages, ElementsAre(c.message));
        EXPECT_EQ(view.focused, c.field);
        EXPECT_THAT(sim.writes(), IsEmpty());
        EXPECT_FALSE(view.closed);
    }
}

// A recorder whose zone is in no catalogue entry shows no zone, so Save asks for one.
TEST_F(HartwatchConfFlowTest, SaveRefusedWithoutATimeZone) {
    // The user edits nothing here: the missing zone comes from the reading alone, and save() still
    // has to refuse it.
    SimulatedHmoorRecorder sim(recorderState("+0117"));
    HartwatchConfFlow flow(view, environment());
    connect(flow, sim.recorder);
    EXPECT_TRUE(view.entries().timeZoneDisplay.isEmpty());
    flow.save();
    EXPECT_THAT(messages, ElementsAre("form_hartwatch_conf_error_msg7"));
    EXPECT_THAT(sim.writes(), IsEmpty());
}

// The question comes before the check of the recorder: in the last case the other recorder is
// already there at the click, yet the question is still asked first and the message about the
// missing recorder follows.
TEST_F(HartwatchConfFlowTest, ClearAsksFirst) {
    const struct {
        const char* name;
        int answer;
        bool swapRecorder;
        std::vector<std::string> writes;
        std::vector<QString> messages;
        // An empty text means that the view was not told of any memory in use; "0" is expected
        // after a successful erase.
        const char* memoryInUse;
        std::size_t logsLeft;
    } cases[] = {
        {"yes", 6, false, {"CGERASE"}, {"form_hartwatch_conf_text22"}, "0", 0},
        {"no", 7, false, {}, {"form_hartwatch_conf_text22"}, "", 2},
        {"another recorder at its place",
         6,
         true,
         {},
         {"form_hartwatch_conf_text22", "form_multi_config_tool_device_gone HV004711"},
         "",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedHmoorRecorder sim(recorderState());
        view = RecordingView();
        messages.clear();
        HartwatchConfFlow flow(view, environment());
        connect(flow, sim.recorder);
        if (c.swapRecorder) {
            hmoorsim::RecorderState other = sim.recorder.state();
            // Nothing but the serial changes, 4711 to 4712, so the two recorders can be told apart
            // by the serial alone. Both hold two logs, and the count afterwards shows that none
            // was erased.
            other.serialNumber = 4712;
            sim.recorder.setState(other);
        }
        answers = {c.answer};
        flow.clearMemory();
        EXPECT_EQ(sim.writes(), c.writes);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(view.memoryInUse, QLatin1String(c.memoryInUse));
        EXPECT_EQ(sim.recorder.state().measurements.size(), c.logsLeft);
    }
}

// Another recorder answers in place of the one shown, plugged in before the click or only while
// the wait window opens: no setting, clock or erase reaches it, the user is told that the one
// shown is no longer connected, and the window stays open.
TEST_F(HartwatchConfFlowTest, EveryWriteGoesOnlyToTheRecorderShown) {
    // The three ways in which the flow writes to a recorder. Each is tried with the swap before
    // the call and with the swap as the wait window opens, which makes six cases.
    enum class Write { Save, Clock, Clear };
    const struct {
        const char* name;
        Write write;
        bool swapAsTheWaitWindowOpens;
    } cases[] = {
        {"save", Write::Save, false},   {"save, swapped as the wait window opens", Write::Save, true},
        {"clock", Write::Clock, false}, {"clock, swapped as the wait window opens", Write::Clock, true},
        {"clear", Write::Clear, false}, {"clear, swapped as the wait window opens", Write::Clear, true},
    };
    const hmoorsim::RecorderState stranger = SimulatedHmoorRecorder::anotherWithTwoLogs();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedHmoorRecorder sim(recorderState());
        view = RecordingView();
        messages.clear();
        HartwatchConfFlow flow(view, environment());
        connect(flow, sim.recorder);
        const auto swap = [&] { sim.recorder.setState(stranger); };
        // A swap made at once can be noticed before a wait window opens. One left to beforeWriter
        // happens after any such check, so the worker has to find the other serial by itself
        // through expectedSerial.
        if (c.swapAsTheWaitWindowOpens)
            beforeWriter = swap;
        else
            swap();
        // Gives save() something to write; with unchanged entries the absence of writes would
        // prove nothing.
        view.edit().userName = QStringLiteral("Never Written");
        // Meant for the question of clearMemory(). It is assigned anew for each case, so an answer
        // left unused does not pile up.
        answers = {HartwatchConfFlow::answerYes};
        switch (c.write) {
        case Write::Save:
            flow.save();
            break;
        case Write::Clock:
            flow.syncTime();
            break;
        case Write::Clear:
            flow.clearMemory();
            break;
        }
        EXPECT_THAT(sim.writes(), IsEmpty());
        EXPECT_TRUE(sim.holds(stranger));
        // The last message is compared because clearMemory() asks its question first. An empty
        // list is turned into an empty text, as back() must not be called on it.
        EXPECT_EQ(messages.empty() ? QString() : messages.back(),
                  "form_multi_config_tool_device_gone HV004711");
        EXPECT_FALSE(view.closed);
        EXPECT_EQ(view.memoryInUse, "");
        EXPECT_FALSE(beforeWriter) << "the wait window did not open";
        // A hook left over would refer to this case's simulator, which is gone once the next case
        // starts.
        beforeWriter = nullptr;
    }
}

// The recorder refuses the user name: nothing changes on it and the window closes as after any
// save (the wait window has said so).
TEST_F(HartwatchConfFlowTest, WriteRefusedByTheRecorder) {
    SimulatedHmoorRecorder sim(recorderState());
    hmoorsim::Faults faults;
    faults.refusals = {{'1', '2'}};
    sim.recorder.setFaults(faults);
    HartwatchConfFlow flow(view, environment());
    connect(flow, sim.recorder);
    view.edit().userName = QStringLiteral("Refused Name");
    flow.save();
    EXPECT_EQ(sim.recorder.state().userName, "Test Person");
    // The refused command is sent three times in all, and the recorder's list contains refused
    // attempts too.
    EXPECT_THAT(sim.writes(), ElementsAre("CS1:Refused Name", "CS1:Refused Name", "CS1:Refused Name"));
    // A pause of 1000 follows each attempt, the last one included. The list is exact, so
    // connecting added no pause of its own.
    EXPECT_THAT(sleeper.pauses, ElementsAre(1000, 1000, 1000));
    EXPECT_TRUE(view.closed);
}

// The recorder stops answering after it was read: Save reports the connection and writes
// nothing; the window stays open for another try.
TEST_F(HartwatchConfFlowTest, RecorderUnpluggedBeforeSave) {
    SimulatedHmoorRecorder sim(recorderState());
    HartwatchConfFlow flow(view, environment());
    connect(flow, sim.recorder);
    hmoorsim::Faults faults;
    faults.silent = true;
    // Set after connect(), so the reading succeeds and save() is the first to meet the silence.
    sim.recorder.setFaults(faults);
    view.edit().userName = QStringLiteral("Never Written");
    flow.save();
    EXPECT_THAT(messages, ElementsAre("form_hartwatch_reader_text7"));
    EXPECT_THAT(sim.writes(), IsEmpty());
    EXPECT_FALSE(view.closed);
    // shown() is not called in this test and the view starts with false, so the flow itself has
    // started the clock by the time save() returns.
    EXPECT_TRUE(view.clockRunning);
    EXPECT_EQ(sim.recorder.state().userName, "Test Person");
}

// The clock goes on from the time read from the recorder, 09:05:03, and not from the program's
// clock: two ticks give 09:05:05.
TEST_F(HartwatchConfFlowTest, ClockRunsOnBySeconds) {
    SimulatedHmoorRecorder sim(recorderState());
    HartwatchConfFlow flow(view, environment());
    connect(flow, sim.recorder);
    flow.clockTick();
    flow.clockTick();
    EXPECT_EQ(view.clock, TDateTime::encode(2014, 3, 2, 9, 5, 5));
}

} // namespace
