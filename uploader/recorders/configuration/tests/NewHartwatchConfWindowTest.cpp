/*
 * Drives the configuration window, its advanced window and the firmware notice against simulated
 * recorders, and judges them largely by what the recorder holds afterwards. A test plugs a
 * recorder in, gives the window its environment, lets connectDevice read the recorder, then edits
 * controls and clicks as a user would. The outcome is read from the settings block, the clock, the
 * measurements, the message boxes recorded in script and the stored auto-sync option. The
 * simulator, script and stored option outlive one pass of a table loop, so the loops unplug their
 * recorder and reset what they count.
 */
#include "ConfigurationWindowFixture.h"
#include "platform/vcl/Timer.h"
#include "platform/vcl/UiThread.h"
#include "recorders/NewHartwatchRecords.h"
#include "recorders/configuration/NewHartwatchConfFirmware.h"
#include "recorders/configuration/TFormHw2FirmwareUpgrade.h"
#include "recorders/configuration/TFormNewHartwatchAdvSettings.h"
#include "shell/controls/LocalizedControls.h"
#include "testsupport/QStringPrinting.h"
#include "testsupport/Waiting.h"
#include "testsupport/Windows.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

// Offsets in the recorder's settings block.
constexpr int nightStartByte = 1;
constexpr int nightEndByte = 2;
constexpr int nightModeByte = 3;
constexpr int battAlarmLevelByte = 10;
constexpr int battAlarmByte = 11;
constexpr int timeZoneByte = 15;
// The name starts here; the save test counts 12 bytes from it, offsets 16 to 27.
constexpr int nameByte = 16;
constexpr int accEnabledByte = 56;
// Bytes that mean on when they are not 0 and are written back as 1.
constexpr int flagBytes[] = {nightModeByte, battAlarmByte, 13, accEnabledByte};
// Normal and night levels alternate from offset 4 to 9, which makes the pairs (4, 5), (6, 7) and
// (8, 9).
constexpr int normalBrightnessBytes[] = {4, 6, 8};
constexpr int nightBrightnessBytes[] = {5, 7, 9};

// The settings as a save writes them back: each brightness of the first pair in all three pairs,
// every flag that is on as 1.
hw2sim::SettingsBlock normalised(hw2sim::SettingsBlock block) {
    // The first pair wins: levels of 80, 60 and 40 at offsets 4, 6 and 8 would all become 80.
    for (int i : normalBrightnessBytes)
        block[i] = block[normalBrightnessBytes[0]];
    for (int i : nightBrightnessBytes)
        block[i] = block[nightBrightnessBytes[0]];
    for (int i : flagBytes)
        block[i] = block[i] != 0 ? 1 : 0;
    return block;
}

// Adds a recorder whose bytes differ from what a save writes, so that a test can tell the
// rewriting of the record from the edit it makes.
class NewHartwatchConfWindowTest : public ConfigurationWindowTest {
protected:
    // A recorder whose settings are not in their written form: three differing brightness pairs
    // (as the simulator's defaults have them) and flags held as 2.
    std::shared_ptr<hw2sim::Recorder> plugUnnormalised(const std::string& id) {
        auto recorder = plug(id);
        hw2sim::SettingsBlock block = recorder->settings();
        for (int i : flagBytes)
            block[i] = 2;
        recorder->setSettings(block);
        // Guards the premise: were the block already normalised, the save tests could not show the
        // rewriting. EXPECT is used because ASSERT cannot stand in a function that returns a
        // value.
        EXPECT_NE(normalised(block), block);
        return recorder;
    }
};

TEST_F(NewHartwatchConfWindowTest, LabelsOfTheRecorderRead) {
    struct Case {
        const char* name;
        hw2sim::StatusFields status;
        int measurements;
        const char* usage;
        const char* firmware;
        const char* memory;
    };
    // Total memory is fixed at 2000 units, so the free units set the percentage: 1500 is 75% free,
    // shown as 25 in use.
    const auto status = [](std::uint32_t usage, std::uint16_t lifetime, std::uint8_t major,
                           std::uint8_t minor, std::uint16_t freeUnits) {
        hw2sim::StatusFields s;
        s.usageSeconds = usage;
        s.lifetimeMeasurements = lifetime;
        s.firmwareMajor = major;
        s.firmwareMinor = minor;
        s.freeMemory = freeUnits;
        s.totalMemory = 2000;
        s.batteryLevel = 64;
        return s;
    };
    // 93784 s is 86400 + 2 * 3600 + 3 * 60 + 4, hence 1d 2h 3min with the 4 s dropped. The version
    // bytes are BCD: 0x25 reads as 25, not 37. In the last case 500 of 2000 units free would give
    // 75 in use, but without measurements the label shows 0.
    const Case cases[] = {
        {"usage and memory", status(93784, 12, 0x01, 0x25, 1500), 2, "12 (1d 2h 3min)", "1.25", "25"},
        {"firmware 1.5", status(59, 0, 0x01, 0x05, 2000), 1, "0 (0d 0h 0min)", "1.5", "0"},
        {"no measurements", status(3600, 4, 0x02, 0x00, 500), 0, "4 (0d 1h 0min)", "2.0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto recorder = plug("LABELS", c.measurements);
        // The status has to be in place before connectDevice, which reads it and fills the labels.
        recorder->setStatus(c.status);
        TFormNewHartwatchConf window;
        window.setEnvironment(confEnvironment());
        ASSERT_TRUE(window.connectDevice(-1));
        EXPECT_EQ(window.LabelSerial->text(), "LABELS");
        EXPECT_EQ(window.LabelMeasurements->text(), c.usage);
        EXPECT_EQ(window.LabelFirmware->text(), c.firmware);
        EXPECT_EQ(window.LabelMemory->text(), c.memory);
        EXPECT_EQ(window.LabelBatteryState->text(), "64");
        // connectDevice(-1) accepts exactly one plugged recorder, so this one has to go before the
        // next case.
        sim.simulator.removeRecorder("LABELS");
    }
}

TEST_F(NewHartwatchConfWindowTest, ConnectNeedsExactlyOneRecorderOrAnIndexBelowTheCount) {
    TFormNewHartwatchConf window;
    window.setEnvironment(confEnvironment());
    EXPECT_FALSE(window.connectDevice(-1)); // none
    plug("FIRST");
    plug("SECOND");
    EXPECT_FALSE(window.connectDevice(-1));
    // Two recorders have the indexes 0 and 1, so 2 is the first index that is refused.
    EXPECT_FALSE(window.connectDevice(2));
    EXPECT_TRUE(window.connectDevice(1));
    EXPECT_EQ(window.deviceIndex(), 1);
    // A refused connect is told by the return value alone; no message box comes up.
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(NewHartwatchConfWindowTest, RecorderZoneOutsideTheListRefusesSave) {
    for (int zone : {13, -13, 5}) {
        SCOPED_TRACE(zone);
        auto recorder = plug("ZONE");
        hw2sim::SettingsBlock block = recorder->settings();
        // The cast stores -13 as the byte 243. Zone 5 is the control case, which the list does
        // hold.
        block[timeZoneByte] = static_cast<std::uint8_t>(zone);
        recorder->setSettings(block);
        TFormNewHartwatchConf window;
        window.setEnvironment(confEnvironment());
        ASSERT_TRUE(window.connectDevice(-1));
        if (zone == 5) {
            EXPECT_EQ(window.ComboBoxTimeZone->currentText(), "UTC+05:00");
        } else {
            // A recorder keeps whole hours, so 5.5 h cannot arrive; 13 and -13 are outside the list.
            EXPECT_EQ(window.ComboBoxTimeZone->currentIndex(), -1);
            // With nothing selected there is no zone to write, so OK must stop with one message,
            // leave the block as it was and not store the auto-sync option.
            window.ButtonOK->click();
            ASSERT_EQ(script.shown().size(), 1u);
            EXPECT_EQ(script.shown().back().lines.join(""), english("form_hartwatch_conf_error_msg7"));
            EXPECT_EQ(recorder->settings(), block);
            EXPECT_TRUE(storedAutoSync.empty());
        }
        // A fresh script empties the list of shown boxes, since the count of 1 above is meant per
        // pass.
        script = MessageBoxScript();
        sim.simulator.removeRecorder("ZONE");
    }
}

// Every save writes the whole record: the window's fields, and all the others as they read.
TEST_F(NewHartwatchConfWindowTest, SaveWritesTheWholeNormalisedRecord) {
    struct Case {
        const char* name;
        void (*edit)(TFormNewHartwatchConf&);
        // Offsets that must differ from the normalised record. The sets are compared for equality,
        // so an offset too few fails as well as one too many.
        std::set<int> changed;
    };
    // All 12 offsets change: the four letters of the new name differ from "HW2 " at each place,
    // and the other eight bytes become NUL.
    std::set<int> nameBytes;
    for (int i = nameByte; i < nameByte + 12; ++i) // "HW2 recorder" becomes "Aino" and NULs
        nameBytes.insert(i);
    const Case cases[] = {
        {"nothing", [](TFormNewHartwatchConf&) {}, {}},
        {"time zone",
         [](TFormNewHartwatchConf& w) { w.ComboBoxTimeZone->setCurrentIndex(13); },
         {timeZoneByte}},
        {"night mode off", [](TFormNewHartwatchConf& w) { w.CheckBoxNightMode->click(); }, {nightModeByte}},
        {"night hours",
         [](TFormNewHartwatchConf& w) {
             // The hour lists run downwards, so index 0 is hour 23 and index 23 is hour 0.
             w.ComboBoxNmStart->setCurrentIndex(0);
             w.ComboBoxNmEnd->setCurrentIndex(23);
         },
         {nightStartByte, nightEndByte}},
        {"user name", [](TFormNewHartwatchConf& w) { w.EditUserName->setText("Aino"); }, nameBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto recorder = plugUnnormalised("SAVE");
        const hw2sim::SettingsBlock before = recorder->settings();
        TFormNewHartwatchConf window;
        window.setEnvironment(confEnvironment());
        ASSERT_TRUE(window.connectDevice(-1));
        window.show();
        c.edit(window);
        window.ButtonOK->click();
        EXPECT_FALSE(window.isVisible());
        // The comparison is with the normalised block, not the one read: flags held as 2 come back
        // as 1 even when nothing was edited, and that must not count as a change.
        EXPECT_EQ(changedBytes(normalised(before), recorder->settings()), c.changed);
        EXPECT_EQ(storedAutoSync, std::vector<bool>{false});
        storedAutoSync.clear();
        sim.simulator.removeRecorder("SAVE");
    }
}

TEST_F(NewHartwatchConfWindowTest, AutoSyncSetsTheClockAtShowAndCancelKeepsIt) {
    for (bool option : {true, false}) {
        SCOPED_TRACE(option);
        // The option is set before the window gets its environment; the check box then shows it
        // and show() acts on it.
        autoSync = option;
        auto recorder = plug("CLOCK");
        const HW2_DeviceTime before = recorder->clock();
        TFormNewHartwatchConf window;
        window.setEnvironment(confEnvironment());
        ASSERT_TRUE(window.connectDevice(-1));
        window.show();
        EXPECT_EQ(window.CheckBoxAutoSyncHartwatch->isChecked(), option);
        window.ButtonCancel->click();
        const auto clock = clockToDateTime(recorder->clock());
        // There may be no value to convert to, so this is checked before the dereference below.
        ASSERT_TRUE(clock);
        if (option) {
            // Cancel does not take the clock back: it was written at show, before a button was
            // pressed.
            EXPECT_EQ(*clock, TDateTime::encode(2026, 5, 4, 13, 14, 15));
        } else {
            // Without the option show() leaves the clock alone. The same window is then shown
            // again after Cancel, and the button writes the same time that the option would have
            // written.
            EXPECT_EQ(clockToDateTime(recorder->clock()), clockToDateTime(before));
            window.show();
            window.ButtonSyncTime->click();
            EXPECT_EQ(clockToDateTime(recorder->clock()), TDateTime::encode(2026, 5, 4, 13, 14, 15));
            window.close();
        }
        EXPECT_TRUE(storedAutoSync.empty()); // only a save stores the option
        sim.simulator.removeRecorder("CLOCK");
    }
}

TEST_F(NewHartwatchConfWindowTest, ClearErasesOnlyTheRecorderThatWasRead) {
    auto recorder = plug("KEEPER", 3);
    TFormNewHartwatchConf window;
    window.setEnvironment(confEnvironment());
    ASSERT_TRUE(window.connectDevice(-1));
    // Answers are queued before the click, because the click returns only once the question has
    // been answered.
    script.push({vcl::mrNo});
    window.ButtonClearMemory->click();
    EXPECT_EQ(recorder->measurements().size(), 3u);

    // Swapped for another recorder at the same position: nothing is erased, the user is told.
    sim.simulator.removeRecorder("KEEPER");
    auto other = plug("OTHER", 2);
    script.push({vcl::mrYes});
    window.ButtonClearMemory->click();
    EXPECT_EQ(other->measurements().size(), 2u);
    EXPECT_EQ(shownLines().back(), english("form_multi_config_tool_device_gone").replace("%s", "KEEPER"));
    // Still the value read from KEEPER: an erase that was not done does not change the label.
    EXPECT_EQ(window.LabelMemory->text(), "25");

    sim.simulator.removeRecorder("OTHER");
    // A recorder with the serial first read is back, so this time the erase goes through and the
    // label drops from 25 to 0.
    sim.simulator.addRecorder("KEEPER");
    script.push({vcl::mrYes});
    window.ButtonClearMemory->click();
    EXPECT_EQ(window.LabelMemory->text(), "0");
    EXPECT_EQ(script.shown().size(), 4u); // three questions and the one error
}

// The window's close box is pressed while "Clear" waits for a recorder that does not answer the
// erase: the window stays open until the wait is over, the refused erase is told, and the window
// then closes as usual.
TEST_F(NewHartwatchConfWindowTest, ClosingDuringASilentClearIsRefused) {
    auto recorder = plug("SILENT", 3);
    TFormNewHartwatchConf window;
    window.setEnvironment(confEnvironment());
    ASSERT_TRUE(window.connectDevice(-1));
    window.show();
    // The silence begins at the erase command and is set after the reading, so connecting works
    // and the erase is what gets no answer.
    silenceFrom(*recorder, hw2command::erase);
    script.push({vcl::mrYes});
    bool openAfterTheCloseBox = false;
    // Posted before the click because the click blocks until the erase has failed; the callback
    // runs during that wait. It first waits for the erase to reach the recorder, so the close box
    // is pressed in the middle of it, and keeps the visibility seen then in a flag for the checks
    // after the click.
    vcl::postToUiThread(
        [&] {
            ASSERT_TRUE(testsupport::waitUntil([&] { return hasReceived(*recorder, hw2command::erase); }));
            testsupport::pressCloseBox(window);
            openAfterTheCloseBox = window.isVisible();
        },
        &window);

    window.ButtonClearMemory->click();
    EXPECT_TRUE(openAfterTheCloseBox) << "the window closed under the erase";
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(shownLines().back(), english("form_hartwatch_reader_text7"));
    EXPECT_EQ(recorder->measurements().size(), 3u);
    // Closing was refused just for the length of the wait: the same press now closes the window.
    testsupport::pressCloseBox(window);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(NewHartwatchConfWindowTest, UnpluggedBetweenReadingAndWritingWritesNothing) {
    auto recorder = plug("GONE");
    TFormNewHartwatchConf window;
    window.setEnvironment(confEnvironment());
    ASSERT_TRUE(window.connectDevice(-1));
    window.show();
    window.EditUserName->setText("Late");
    sim.simulator.removeRecorder("GONE");
    // The shared pointer keeps the unplugged recorder's object alive, so its block can still be
    // compared after the click.
    const hw2sim::SettingsBlock before = recorder->settings();
    window.ButtonOK->click();
    EXPECT_TRUE(window.isVisible());
    // Once the recorder is found missing, the window stays up with its clock timer stopped.
    EXPECT_FALSE(window.TimerClock->enabled());
    EXPECT_EQ(recorder->settings(), before);
    EXPECT_EQ(shownLines().back(), english("form_multi_config_tool_device_gone").replace("%s", "GONE"));
    EXPECT_TRUE(storedAutoSync.empty());
    window.close();
}

// Opens the advanced window over the recorder the configuration window read, takes that recorder
// out and plugs another in at its position (`swap`), then presses `press` in it and closes it.
struct AdvancedAfterSwap : vcl::Prompts {
    // Keeps a reference, so the script must outlive this object.
    explicit AdvancedAfterSwap(MessageBoxScript& script) : script(script) {}
    bool answerModal(vcl::Form& form) override {
        // Message boxes arrive here too; a form other than the advanced window is handed to the
        // script, which answers it from its queue.
        auto* advanced = qobject_cast<TFormNewHartwatchAdvSettings*>(&form);
        if (!advanced)
            return script.answerModal(form);
        advanced->show();
        // The swap comes when the advanced window is already open and before it writes, so the
        // write meets the other recorder.
        swap();
        advanced->EditBattAlarm->setText("35");
        (press == Press::Save ? advanced->ButtonOK : advanced->ButtonDefaults)->click();
        // Closes the window in case the press left it open.
        advanced->close();
        return true;
    }
    enum class Press { Save, Defaults };
    MessageBoxScript& script;
    // Must be set before the advanced window opens: calling an empty std::function throws.
    std::function<void()> swap;
    Press press = Press::Save;
};

// The recorder read is taken out and another, whose clock shows 15 Mar 2024 10:30, plugged in at
// its position, the window opened as the main window opens it or from a multi-device row: every
// write looks for the serial read first. The other recorder keeps its name, settings, clock and
// measurements, the user is told that the one shown is no longer connected, and the window stays
// open.
TEST_F(NewHartwatchConfWindowTest, EveryWriteGoesOnlyToTheRecorderShown) {
    enum class Write { Save, Clock, Clear, AdvancedSave, AdvancedDefaults };
    struct Case {
        const char* name;
        Write write;
        bool fromARow;
    };
    const Case cases[] = {
        {"save", Write::Save, false},
        {"save, from a row", Write::Save, true},
        {"clock", Write::Clock, false},
        {"clock, from a row", Write::Clock, true},
        {"clear", Write::Clear, false},
        {"clear, from a row", Write::Clear, true},
        {"advanced save", Write::AdvancedSave, false},
        {"advanced defaults, from a row", Write::AdvancedDefaults, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script = MessageBoxScript();
        if (c.fromARow)
            plug("ALPHA");
        plug("KEEPER", 3);
        // Declared before the window whose environment gets its address, so it is destroyed after
        // that window.
        TFormNewHartwatchAdvSettings advanced;
        TFormNewHartwatchConf window;
        window.setEnvironment(confEnvironment(&advanced));
        // From a row, the index and the serial are both given, with ALPHA at 0 and KEEPER at 1;
        // otherwise -1 takes the sole recorder.
        ASSERT_TRUE(c.fromARow ? window.connectDevice(1, "KEEPER") : window.connectDevice(-1));
        window.show();
        window.EditUserName->setText("Aino");

        std::shared_ptr<hw2sim::Recorder> other;
        hw2sim::SettingsBlock settingsBefore;
        // OTHER takes the position KEEPER had, 1 behind ALPHA or 0 when alone, so a write that
        // went by index would hit it. Its block is copied after plugging in, for the comparison
        // below.
        const auto swap = [&] {
            sim.simulator.removeRecorder("KEEPER");
            other = plug("OTHER", 2);
            settingsBefore = other->settings();
        };
        AdvancedAfterSwap prompts(script);
        prompts.swap = swap;
        vcl::ScopedPrompts scoped(prompts);
        // For the three writes of this window the swap comes just before the click. For the two
        // advanced ones it is left to answerModal, which runs inside the click on
        // ButtonAdvSettings.
        switch (c.write) {
        case Write::Save:
            swap();
            window.ButtonOK->click();
            break;
        case Write::Clock:
            swap();
            window.ButtonSyncTime->click();
            break;
        case Write::Clear:
            swap();
            script.push({vcl::mrYes});
            window.ButtonClearMemory->click();
            break;
        case Write::AdvancedSave:
            window.ButtonAdvSettings->click();
            break;
        case Write::AdvancedDefaults:
            prompts.press = AdvancedAfterSwap::Press::Defaults;
            script.push({vcl::mrYes});
            window.ButtonAdvSettings->click();
            break;
        }
        // Still null if swap never ran, for instance when the advanced window did not open; the
        // checks below would then dereference a null pointer.
        ASSERT_TRUE(other);
        EXPECT_EQ(other->settings(), settingsBefore);
        EXPECT_EQ(clockToDateTime(other->clock()), TDateTime::encode(2024, 3, 15, 10, 30, 0));
        EXPECT_EQ(other->measurements().size(), 2u);
        EXPECT_EQ(lastShownLine(), english("form_multi_config_tool_device_gone").replace("%s", "KEEPER"));
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(storedAutoSync.empty());
        window.close();
        sim.simulator.removeRecorder("OTHER");
        sim.simulator.removeRecorder("ALPHA");
    }
}

// The recorder read is now at another position (the one before it was taken out): the writes
// find it there by its serial.
TEST_F(NewHartwatchConfWindowTest, WritesFollowTheRecorderToItsNewPosition) {
    plug("ALPHA");
    auto keeper = plug("KEEPER", 3);
    TFormNewHartwatchConf window;
    window.setEnvironment(confEnvironment());
    ASSERT_TRUE(window.connectDevice(1, "KEEPER"));
    window.show();
    sim.simulator.removeRecorder("ALPHA");
    window.ButtonSyncTime->click();
    EXPECT_EQ(clockToDateTime(keeper->clock()), TDateTime::encode(2026, 5, 4, 13, 14, 15));
    // The clock write found KEEPER by its serial and moved the stored position from 1 to 0.
    EXPECT_EQ(window.deviceIndex(), 0);
    window.EditUserName->setText("Aino");
    window.ButtonOK->click();
    EXPECT_FALSE(window.isVisible());
    NewHartwatchSettings written;
    // Read back through a separate device object, so the result does not depend on what the window
    // remembers.
    ASSERT_TRUE(NewHartwatchDevice().getSettings(0, written));
    EXPECT_EQ(written.deviceName, "Aino");
    EXPECT_TRUE(script.shown().empty());
}

// Names the recorder's 8-bit text cannot hold are refused before anything is written; accented
// Latin letters are stored as they are.
TEST_F(NewHartwatchConfWindowTest, UserNameOutsideTheRecorderCharactersIsRefused) {
    struct Case {
        const char* name;
        QString userName;
        bool written;
    };
    // The accented letters have codes up to 0xFF and fit into one byte. Omega (U+03A9) and the
    // emoji (U+1F600) lie above that; the tab would fit but is refused as a control character.
    const Case cases[] = {
        {"accented Latin letters", QStringLiteral("Äijälä Åsa"), true},
        {"Greek letters", QStringLiteral("\u03a9mega"), false},
        {"an emoji", QStringLiteral("Aino \U0001F600"), false},
        {"a control character", QStringLiteral("Ai\tno"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto recorder = plug("NAMES");
        TFormNewHartwatchConf window;
        window.setEnvironment(confEnvironment());
        ASSERT_TRUE(window.connectDevice(-1));
        window.show();
        const hw2sim::SettingsBlock before = recorder->settings();
        window.EditUserName->setText(c.userName);
        window.ButtonOK->click();
        // A written name changes the block and hides the window; a refused one does neither and
        // leaves a message.
        EXPECT_EQ(recorder->settings() != before, c.written);
        EXPECT_EQ(window.isVisible(), !c.written);
        if (!c.written) {
            EXPECT_EQ(shownLines().back(), english("form_hartwatch_conf_error_user_name_latin1"));
        }
        window.close();
        sim.simulator.removeRecorder("NAMES");
    }
}

TEST_F(NewHartwatchConfWindowTest, RefusedWriteKeepsTheWindowOpen) {
    auto recorder = plug("REFUSE");
    TFormNewHartwatchConf window;
    window.setEnvironment(confEnvironment());
    ASSERT_TRUE(window.connectDevice(-1));
    window.show();
    hw2sim::Faults faults;
    // Set after connecting, so the reading is undisturbed and the save meets a recorder that
    // refuses the command 'j'. The user then sees the same text as for an erase that got no
    // answer.
    faults.refuse = {'j'};
    recorder->setFaults(faults);
    window.EditUserName->setText("Refused");
    window.ButtonOK->click();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(shownLines().back(), english("form_hartwatch_reader_text7"));
    window.close();
}

// The advanced window: validation first, then the whole record with what it changed.
TEST_F(NewHartwatchConfWindowTest, AdvancedSettingsValidateAndWriteConditionally) {
    struct Case {
        const char* name;
        void (*edit)(TFormNewHartwatchAdvSettings&);
        const char* refusedLabel; // null: saved
        std::set<int> changed;
    };
    const Case cases[] = {
        {"battery limit 0",
         [](TFormNewHartwatchAdvSettings& w) { w.EditBattAlarm->setText("0"); },
         "form_hartwatch_conf_text36",
         {}},
        {"battery limit 101",
         [](TFormNewHartwatchAdvSettings& w) { w.EditBattAlarm->setText("101"); },
         "form_hartwatch_conf_text36",
         {}},
        {"empty night LED",
         [](TFormNewHartwatchAdvSettings& w) { w.EditLEDNight->setText(""); },
         "form_hartwatch_conf_text42",
         {}},
        {"battery alarm off keeps the limit",
         [](TFormNewHartwatchAdvSettings& w) {
             // The flag is held as 2, which reads as on, so one click turns it off. The typed 77
             // is not stored, and the written record differs from the normalised one in the flag
             // byte alone, 0 instead of 1.
             w.CheckBoxBattAlarm->click();
             w.EditBattAlarm->setText("77");
         },
         nullptr,
         {battAlarmByte}},
        {"battery limit",
         [](TFormNewHartwatchAdvSettings& w) { w.EditBattAlarm->setText("35"); },
         nullptr,
         {battAlarmLevelByte}},
        {"accelerometer off keeps rate, range and size",
         [](TFormNewHartwatchAdvSettings& w) {
             // With the accelerometer off the new list choice is ignored, and just the flag byte
             // goes from 1 to 0.
             w.CheckBoxAccEnabled->click();
             w.ComboBoxSampleFreq->setCurrentIndex(0);
         },
         nullptr,
         {accEnabledByte}},
        {"normal LED levels all three pairs",
         [](TFormNewHartwatchAdvSettings& w) { w.EditLEDNormal->setText("50"); },
         nullptr,
         {4, 6, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto recorder = plugUnnormalised("ADV");
        const hw2sim::SettingsBlock before = recorder->settings();
        NewHartwatchDevice device;
        TFormNewHartwatchAdvSettings window;
        // The advanced window runs here without its parent, so the test itself supplies the
        // device, the index and the serial. The device is declared first and so outlives the
        // window that holds its address.
        window.setDevice(&device, 0, "ADV");
        ASSERT_TRUE(window.loadSettings());
        window.show();
        c.edit(window);
        window.ButtonOK->click();
        // A refused save writes nothing.
        EXPECT_EQ(changedBytes(c.refusedLabel ? before : normalised(before), recorder->settings()),
                  c.changed);
        if (c.refusedLabel) {
            ASSERT_EQ(script.shown().size(), 1u);
            // The field's label is the title and also fills the %s of the message, so the user
            // learns which field was refused.
            EXPECT_EQ(script.shown()[0].title, english(c.refusedLabel));
            EXPECT_EQ(script.shown()[0].lines.join(""),
                      english("form_hartwatch_conf_text49").replace("%s", english(c.refusedLabel)));
            EXPECT_TRUE(window.isVisible());
        } else {
            EXPECT_TRUE(script.shown().empty());
            EXPECT_FALSE(window.isVisible());
        }
        window.close();
        script = MessageBoxScript();
        sim.simulator.removeRecorder("ADV");
    }
}

TEST_F(NewHartwatchConfWindowTest, AnyOtherGScaleShowsTwoAndSavesTwo) {
    auto recorder = plug("GSCALE");
    hw2sim::SettingsBlock block = recorder->settings();
    // Offset 58 holds the range, and 3 is not one of the list's values.
    block[58] = 3;
    recorder->setSettings(block);
    NewHartwatchDevice device;
    TFormNewHartwatchAdvSettings window;
    window.setDevice(&device, 0, "GSCALE");
    ASSERT_TRUE(window.loadSettings());
    EXPECT_EQ(window.ComboBoxGScale->currentText(), "2G");
    window.show();
    // Saved without an edit: the 2 that is shown replaces the 3 in the recorder.
    window.ButtonOK->click();
    EXPECT_EQ(recorder->settings()[58], 2);
}

TEST_F(NewHartwatchConfWindowTest, FactoryRestoreMakesTheParentReadAgain) {
    auto recorder = plug("RESTORE");
    hw2sim::SettingsBlock block = recorder->settings();
    // 7 differs from the default of 2, so the list will show whether the parent has read the
    // recorder again.
    block[timeZoneByte] = 7;
    recorder->setSettings(block);
    TFormNewHartwatchAdvSettings advanced;
    TFormNewHartwatchConf window;
    window.setEnvironment(confEnvironment(&advanced));
    ASSERT_TRUE(window.connectDevice(-1));
    EXPECT_EQ(window.ComboBoxTimeZone->currentText(), "UTC+07:00");

    // Restore, then Cancel: the defaults stay and the parent shows them.
    struct RestoreThenCancel : vcl::Prompts {
        // A local struct cannot reach the fixture's members by itself, hence a pointer that is set
        // before the prompts are installed.
        MessageBoxScript* script;
        bool answerModal(vcl::Form& form) override {
            if (auto* adv = qobject_cast<TFormNewHartwatchAdvSettings*>(&form)) {
                adv->show();
                // The restore writes to the recorder at once, so the Cancel that follows does not
                // undo it.
                adv->ButtonDefaults->click();
                adv->ButtonCancel->click();
                return true;
            }
            return script->answerModal(form);
        }
    } prompts;
    prompts.script = &script;
    vcl::ScopedPrompts scoped(prompts);
    script.push({vcl::mrYes});
    window.ButtonAdvSettings->click();
    EXPECT_TRUE(advanced.restored);
    EXPECT_EQ(recorder->settings(), hw2sim::Recorder::defaultSettings());
    // The list went from UTC+07:00 to UTC+02:00 without the test connecting again, so the parent
    // read the recorder itself after the advanced window closed.
    EXPECT_EQ(window.ComboBoxTimeZone->currentText(), "UTC+02:00");
}

TEST_F(NewHartwatchConfWindowTest, FirmwareNoticeOpensOnlyTheFixedPage) {
    auto recorder = plug("OLDFW");
    hw2sim::StatusFields status = recorder->status();
    // BCD for 24, one below the minor number 25 from which version 1 needs no upgrade.
    status.firmwareMinor = 0x24;
    recorder->setStatus(status);
    TFormHw2FirmwareUpgrade notice;
    EXPECT_TRUE(notice.isUpgradeNeeded());
    std::vector<QUrl> opened;
    // Takes the place of the real opener, so the test starts no browser and can look at the
    // address.
    notice.setUrlOpener([&opened](const QUrl& url) { opened.push_back(url); });
    notice.show();
    EXPECT_EQ(notice.windowTitle(), english("form_firmware_update_text1"));
    // The label is given another address to show that a click opens the constant and not the
    // label's text.
    notice.LabelURL->setText("https://example.invalid/");
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so the opened address can be checked right
    // after it.
    QCoreApplication::sendEvent(notice.LabelURL, &release);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(), QString::fromLatin1(hw2conf::firmwareUpgradePage));
    EXPECT_EQ(opened[0].scheme(), "https");
    notice.close();
}

} // namespace
