#include "MultiNewHartwatchConfWindowFixture.h"
#include "platform/vcl/UiThread.h"
#include "recorders/NewHartwatchRecords.h"
#include "shell/controls/LocalizedControls.h"
#include "testsupport/QStringPrinting.h"
#include "testsupport/Windows.h"

#include <optional>

namespace {

TEST_F(MultiNewHartwatchConfWindowTest, OneRecorderIsNotSeveral) {
    plug("ONLY");
    EXPECT_FALSE(window.hasSeveralDevices());
}

TEST_F(MultiNewHartwatchConfWindowTest, UnreadableRecorderIsLeftOutAndCounted) {
    plug("CHARLIE");
    plug("ALPHA", 0);
    auto unreadable = plug("BRAVO");
    hw2sim::Faults faults;
    faults.refuseOpen = true;
    unreadable->setFaults(faults);
    showAndLoad();
    EXPECT_EQ(serials(), QStringList({"ALPHA", "CHARLIE"}));
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(shownLines()[0], english("form_multi_config_tool_text12").replace("%d", "1"));
    EXPECT_EQ(window.TheGrid->cell(TFormMultiNewHartwatchConf::MemoryColumn, 1), "0");
    EXPECT_EQ(window.TheGrid->cell(TFormMultiNewHartwatchConf::MemoryColumn, 2), "25");
    EXPECT_TRUE(window.TheGrid->hasButton(TFormMultiNewHartwatchConf::OpenColumn, 2));
}

TEST_F(MultiNewHartwatchConfWindowTest, RowSyncAndClear) {
    auto alpha = plug("ALPHA", 3);
    auto bravo = plug("BRAVO", 2);
    showAndLoad();
    const QString readClock = window.TheGrid->cell(TFormMultiNewHartwatchConf::ClockColumn, 1);
    ticks += 5000;
    window.ClockTimer->OnTimer(nullptr);
    EXPECT_NE(window.TheGrid->cell(TFormMultiNewHartwatchConf::ClockColumn, 1), readClock);

    window.TheGrid->clickButton(TFormMultiNewHartwatchConf::ClockColumn, 1);
    EXPECT_EQ(clockToDateTime(alpha->clock()), TDateTime::encode(2026, 5, 4, 13, 14, 15));
    EXPECT_EQ(window.TheGrid->cell(TFormMultiNewHartwatchConf::ClockColumn, 1), now.toDisplayText());
    EXPECT_EQ(shownLines().back(), english("form_multi_config_tool_text18"));

    script.push({vcl::mrNo});
    window.TheGrid->clickButton(TFormMultiNewHartwatchConf::MemoryColumn, 2);
    EXPECT_EQ(bravo->measurements().size(), 2u);
    script.push({vcl::mrYes});
    window.TheGrid->clickButton(TFormMultiNewHartwatchConf::MemoryColumn, 2);
    EXPECT_TRUE(bravo->measurements().empty());
    EXPECT_EQ(alpha->measurements().size(), 3u);
    EXPECT_EQ(window.TheGrid->cell(TFormMultiNewHartwatchConf::MemoryColumn, 2), "0");
    EXPECT_EQ(shownLines().back(), english("form_multi_config_tool_text19"));
}

TEST_F(MultiNewHartwatchConfWindowTest, SwappedRecorderIsNotErased) {
    plug("ALPHA", 3);
    plug("BRAVO", 2);
    showAndLoad();
    sim.simulator.removeRecorder("BRAVO");
    auto stranger = plug("STRANGER", 4); // now at BRAVO's position

    script.push({vcl::mrYes});
    window.TheGrid->clickButton(TFormMultiNewHartwatchConf::MemoryColumn, 2);
    EXPECT_EQ(stranger->measurements().size(), 4u);
    EXPECT_EQ(shownLines().back(), english("form_multi_config_tool_device_gone").replace("%s", "BRAVO"));
    EXPECT_EQ(window.TheGrid->cell(TFormMultiNewHartwatchConf::MemoryColumn, 2), "25");
}

// Answers the single-recorder window opened from a row (as if closed at once) and the message
// boxes through the script; runs `swap` once, when the single-recorder window opens or when the
// sync-and-clear pass reports its end.
struct SwapOnPrompt : vcl::Prompts {
    explicit SwapOnPrompt(MessageBoxScript& script) : script(script) {}
    bool answerModal(vcl::Form& form) override {
        if (auto* conf = qobject_cast<TFormNewHartwatchConf*>(&form)) {
            opened << conf->LabelSerial->text();
            swapOnce();
            return true;
        }
        const bool answered = script.answerModal(form);
        const QStringList lines = script.messages();
        if (!lines.isEmpty() && (lines.back() == testsupport::englishText("form_multi_config_tool_text16") ||
                                 lines.back() == testsupport::englishText("form_multi_config_tool_text17")))
            swapOnce();
        return answered;
    }
    void swapOnce() {
        if (swap)
            std::exchange(swap, nullptr)();
    }
    MessageBoxScript& script;
    std::function<void()> swap;
    QStringList opened; // the serials the single-recorder window showed
};

// The settings window opened from BRAVO's row stays open while BRAVO is taken out and another
// recorder (its clock at 15 Mar 2024 10:30) plugged in at its position; Save, "Sync time" and
// "Clear" in it each tell that BRAVO is no longer connected, and the other recorder keeps its
// name, settings, clock and measurements.
TEST_F(MultiNewHartwatchConfWindowTest, SettingsWindowOfARowWritesOnlyToThatRecorder) {
    struct WritesAfterSwap : vcl::Prompts {
        explicit WritesAfterSwap(MessageBoxScript& script) : script(script) {}
        bool answerModal(vcl::Form& form) override {
            auto* conf = qobject_cast<TFormNewHartwatchConf*>(&form);
            if (!conf)
                return script.answerModal(form);
            conf->show();
            swap();
            conf->EditUserName->setText("Aino");
            conf->ButtonOK->click();
            conf->ButtonSyncTime->click();
            script.push({vcl::mrYes});
            conf->ButtonClearMemory->click();
            openAfterTheWrites = conf->isVisible();
            conf->close();
            return true;
        }
        MessageBoxScript& script;
        std::function<void()> swap;
        bool openAfterTheWrites = false;
    };
    plug("ALPHA", 3);
    plug("BRAVO", 2);
    showAndLoad();
    std::shared_ptr<hw2sim::Recorder> other;
    hw2sim::SettingsBlock settingsBefore;
    WritesAfterSwap prompts(script);
    prompts.swap = [&] {
        sim.unplug("BRAVO");
        other = plug("OTHER", 4);
        settingsBefore = other->settings();
    };
    {
        vcl::ScopedPrompts scoped(prompts);
        window.TheGrid->clickButton(TFormMultiNewHartwatchConf::OpenColumn, rowOf("BRAVO"));
    }
    ASSERT_TRUE(other);
    EXPECT_TRUE(prompts.openAfterTheWrites);
    EXPECT_EQ(other->settings(), settingsBefore);
    EXPECT_EQ(clockToDateTime(other->clock()), TDateTime::encode(2024, 3, 15, 10, 30, 0));
    EXPECT_EQ(other->measurements().size(), 4u);
    const QString gone = english("form_multi_config_tool_device_gone").replace("%s", "BRAVO");
    const QString clearQuestion = english("form_hartwatch_conf_text22");
    EXPECT_EQ(shownLines(), QStringList({gone, gone, clearQuestion, gone}));
    EXPECT_TRUE(storedAutoSync.empty());
    ASSERT_TRUE(testsupport::waitUntil([this] { return !window.LoadTimer->enabled(); }));
}

// The recorders' clocks, to see that none was set.
std::vector<std::optional<TDateTime>>
clocksOf(const std::vector<std::shared_ptr<hw2sim::Recorder>>& recorders) {
    std::vector<std::optional<TDateTime>> clocks;
    for (const auto& recorder : recorders)
        clocks.push_back(clockToDateTime(recorder->clock()));
    return clocks;
}

// Rows ALPHA (3 measurements) and BRAVO (2). The rows are read again after "Open..." on ALPHA or
// after "Sync and clear all"; just before that pass ALPHA is taken out and CHARLIE (4) and DELTA
// plugged in, and DELTA holds the pass in its list. While the pass runs, the rows still show
// ALPHA and BRAVO and none of their actions does anything: no question, no recorder touched, no
// window opened. Once DELTA is taken out the pass ends, and BRAVO's row clears, sets and opens
// BRAVO, never CHARLIE.
TEST_F(MultiNewHartwatchConfWindowTest, RowsBeingReadAgainAreNotActedOn) {
    for (const bool afterSyncAndClearAll : {false, true}) {
        SCOPED_TRACE(afterSyncAndClearAll ? "after Sync and clear all" : "after Open...");
        auto alpha = plug("ALPHA", 3);
        auto bravo = plug("BRAVO", 2);
        showAndLoad();
        ASSERT_EQ(serials(), QStringList({"ALPHA", "BRAVO"}));
        SwapOnPrompt prompts(script);
        std::shared_ptr<hw2sim::Recorder> charlie;
        prompts.swap = [&] {
            sim.unplug("ALPHA");
            if (bravo->measurements().empty()) { // emptied by the pass: two again
                for (std::uint32_t id : {1u, 2u})
                    bravo->addMeasurement(hw2sim::makeMeasurement(id, hw2sim::RecordingPlan{}));
            }
            charlie = plug("CHARLIE", 4);
            holdInItsList(*plug("DELTA", 1));
        };
        {
            vcl::ScopedPrompts scoped(prompts);
            if (afterSyncAndClearAll) {
                script.push({vcl::mrYes});
                window.ButtonMultiSyncAndClear->click();
                ASSERT_TRUE(testsupport::waitUntil([this] { return !window.WriteTimer->enabled(); }));
            } else {
                window.TheGrid->clickButton(TFormMultiNewHartwatchConf::OpenColumn, rowOf("ALPHA"));
                ASSERT_EQ(prompts.opened, QStringList({"ALPHA"}));
            }
            ASSERT_TRUE(charlie);
            ASSERT_TRUE(window.LoadTimer->enabled());
            EXPECT_FALSE(window.TheGrid->isEnabled());
            EXPECT_FALSE(window.ButtonMultiSyncAndClear->isEnabled());
            const int bravoRow = rowOf("BRAVO");
            ASSERT_EQ(bravoRow, 2);
            const std::size_t boxesBefore = script.shown().size();
            const auto clocksBefore = clocksOf({bravo, charlie});
            script.push({vcl::mrYes});
            for (const int column :
                 {TFormMultiNewHartwatchConf::MemoryColumn, TFormMultiNewHartwatchConf::ClockColumn,
                  TFormMultiNewHartwatchConf::OpenColumn})
                window.TheGrid->clickButton(column, bravoRow);
            EXPECT_EQ(script.shown().size(), boxesBefore) << shownLines().join(u'\n').toStdString();
            EXPECT_EQ(script.unanswered(), 1u); // the question was not asked
            EXPECT_EQ(bravo->measurements().size(), 2u);
            EXPECT_EQ(charlie->measurements().size(), 4u);
            EXPECT_EQ(clocksOf({bravo, charlie}), clocksBefore);
            EXPECT_EQ(prompts.opened.size(), afterSyncAndClearAll ? 0 : 1);
            script = MessageBoxScript();

            sim.unplug("DELTA"); // the pass ends
            ASSERT_TRUE(testsupport::waitUntil([this] { return !window.LoadTimer->enabled(); }));
            ASSERT_EQ(serials(), QStringList({"BRAVO", "CHARLIE"}));
            EXPECT_TRUE(window.TheGrid->isEnabled());
            EXPECT_TRUE(window.ButtonMultiSyncAndClear->isEnabled());

            script.push({vcl::mrYes});
            window.TheGrid->clickButton(TFormMultiNewHartwatchConf::MemoryColumn, rowOf("BRAVO"));
            EXPECT_TRUE(bravo->measurements().empty());
            EXPECT_EQ(charlie->measurements().size(), 4u);
            EXPECT_EQ(shownLines().back(), english("form_multi_config_tool_text19"));
            window.TheGrid->clickButton(TFormMultiNewHartwatchConf::ClockColumn, rowOf("BRAVO"));
            EXPECT_EQ(clockToDateTime(bravo->clock()), nowToTheSecond);
            EXPECT_EQ(clockToDateTime(charlie->clock()), clocksBefore[1]);
            EXPECT_EQ(shownLines().back(), english("form_multi_config_tool_text18"));
            window.TheGrid->clickButton(TFormMultiNewHartwatchConf::OpenColumn, rowOf("BRAVO"));
            EXPECT_EQ(prompts.opened.back(), "BRAVO");
        }
        closeAndUnplug({"BRAVO", "CHARLIE"});
    }
}

// Between the reading pass and a row's action ALPHA is taken out and CHARLIE plugged in: BRAVO
// moves to ALPHA's position and CHARLIE takes BRAVO's. Each action looks for its row's recorder
// by the serial the row shows: BRAVO's row acts on BRAVO, ALPHA's row is refused with a word
// naming ALPHA, and CHARLIE is never touched.
TEST_F(MultiNewHartwatchConfWindowTest, RowActsOnTheRecorderOfItsSerial) {
    struct Case {
        const char* row;
        TFormMultiNewHartwatchConf::Column column;
        const char* message; // empty: no box
        std::size_t bravoLeft;
        bool bravoClockSet;
        const char* opened; // the serial the single-recorder window showed
    };
    const Case cases[] = {
        {"BRAVO", TFormMultiNewHartwatchConf::MemoryColumn, "form_multi_config_tool_text19", 0, false, ""},
        {"ALPHA", TFormMultiNewHartwatchConf::MemoryColumn, "form_multi_config_tool_device_gone", 2, false,
         ""},
        {"BRAVO", TFormMultiNewHartwatchConf::ClockColumn, "form_multi_config_tool_text18", 2, true, ""},
        {"ALPHA", TFormMultiNewHartwatchConf::ClockColumn, "form_multi_config_tool_device_gone", 2, false,
         ""},
        {"BRAVO", TFormMultiNewHartwatchConf::OpenColumn, "", 2, false, "BRAVO"},
        {"ALPHA", TFormMultiNewHartwatchConf::OpenColumn, "form_multi_config_tool_device_gone", 2, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " column " + std::to_string(c.column));
        auto alpha = plug("ALPHA", 3);
        auto bravo = plug("BRAVO", 2);
        showAndLoad();
        sim.unplug("ALPHA");
        auto charlie = plug("CHARLIE", 4);
        const auto clocksBefore = clocksOf({alpha, bravo, charlie});
        SwapOnPrompt prompts(script);
        {
            vcl::ScopedPrompts scoped(prompts);
            script.push({vcl::mrYes});
            window.TheGrid->clickButton(c.column, rowOf(c.row));
        }
        if (*c.message) {
            ASSERT_FALSE(shownLines().isEmpty());
            EXPECT_EQ(shownLines().back(), english(c.message).replace("%s", c.row));
        }
        EXPECT_EQ(prompts.opened, *c.opened ? QStringList({c.opened}) : QStringList());
        EXPECT_EQ(alpha->measurements().size(), 3u);
        EXPECT_EQ(bravo->measurements().size(), c.bravoLeft);
        EXPECT_EQ(charlie->measurements().size(), 4u);
        const auto clocksAfter = clocksOf({alpha, bravo, charlie});
        EXPECT_EQ(clocksAfter[0], clocksBefore[0]);
        EXPECT_EQ(clocksAfter[1], c.bravoClockSet ? std::optional(nowToTheSecond) : clocksBefore[1]);
        EXPECT_EQ(clocksAfter[2], clocksBefore[2]);
        closeAndUnplug({"BRAVO", "CHARLIE"});
    }
}

// The window's close box is pressed while a row's "Clear" waits for a recorder that does not
// answer the erase: the window and its rows stay until the wait is over, the refused erase is
// told, and the window then closes as usual.
TEST_F(MultiNewHartwatchConfWindowTest, ClosingDuringASilentClearIsRefused) {
    auto silent = plug("SILENT", 3);
    plug("OTHER", 2);
    showAndLoad();
    const int row = static_cast<int>(serials().indexOf(QStringLiteral("SILENT"))) + 1;
    ASSERT_GT(row, 0) << serials().join(u',').toStdString();
    silenceFrom(*silent, hw2command::erase);
    script.push({vcl::mrYes});
    bool openAfterTheCloseBox = false;
    vcl::postToUiThread(
        [&] {
            ASSERT_TRUE(testsupport::waitUntil([&] { return hasReceived(*silent, hw2command::erase); }));
            testsupport::pressCloseBox(window);
            openAfterTheCloseBox = window.isVisible();
        },
        &window);

    window.TheGrid->clickButton(TFormMultiNewHartwatchConf::MemoryColumn, row);
    EXPECT_TRUE(openAfterTheCloseBox) << "the window closed under the erase";
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.TheGrid->cell(TFormMultiNewHartwatchConf::SerialColumn, row), QStringLiteral("SILENT"));
    EXPECT_EQ(shownLines().back(), english("form_hartwatch_reader_text7"));
    EXPECT_EQ(silent->measurements().size(), 3u);
    testsupport::pressCloseBox(window);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MultiNewHartwatchConfWindowTest, SyncAndClearAllReportsEachOutcome) {
    struct Case {
        const char* name;
        bool swapSecond;
        const char* message;
    };
    const Case cases[] = {{"all", false, "form_multi_config_tool_text16"},
                          {"second swapped", true, "form_multi_config_tool_text17"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto alpha = plug("ALPHA", 3);
        auto bravo = plug("BRAVO", 2);
        const HW2_DeviceTime clockBefore = alpha->clock();
        showAndLoad();
        std::shared_ptr<hw2sim::Recorder> stranger;
        if (c.swapSecond) {
            sim.simulator.removeRecorder("BRAVO");
            stranger = plug("STRANGER", 4);
        }
        script.push({vcl::mrYes});
        window.ButtonMultiSyncAndClear->click();
        window.close(); // refused while the pass runs
        EXPECT_TRUE(window.isVisible());
        ASSERT_TRUE(testsupport::waitUntil([this] { return !window.WriteTimer->enabled(); }));
        EXPECT_EQ(shownLines().back(), english(c.message));
        EXPECT_TRUE(alpha->measurements().empty());
        EXPECT_NE(clockToDateTime(alpha->clock()), clockToDateTime(clockBefore)); // the reference clock
        if (stranger) {
            EXPECT_EQ(stranger->measurements().size(), 4u);
        } else {
            EXPECT_TRUE(bravo->measurements().empty());
        }
        ASSERT_TRUE(testsupport::waitUntil([this] { return !window.LoadTimer->enabled(); }));
        EXPECT_EQ(window.TheGrid->cell(TFormMultiNewHartwatchConf::MemoryColumn, 1), "0");
        window.close();
        script = MessageBoxScript();
        for (const char* id : {"ALPHA", "BRAVO", "STRANGER"})
            sim.simulator.removeRecorder(id);
    }
}

TEST_F(MultiNewHartwatchConfWindowTest, OpenConfiguresThatRecorderAndReadsAllAgain) {
    plug("ALPHA", 3);
    auto bravo = plug("BRAVO", 2);
    showAndLoad();
    struct SaveName : vcl::Prompts {
        bool answerModal(vcl::Form& form) override {
            auto* conf = qobject_cast<TFormNewHartwatchConf*>(&form);
            if (!conf)
                return false;
            seenSerial = conf->LabelSerial->text();
            conf->show();
            conf->EditUserName->setText("Bravo user");
            conf->ButtonOK->click();
            return true;
        }
        QString seenSerial;
    } prompts;
    vcl::ScopedPrompts scoped(prompts);
    window.TheGrid->clickButton(TFormMultiNewHartwatchConf::OpenColumn, 2);
    EXPECT_EQ(prompts.seenSerial, "BRAVO");
    EXPECT_TRUE(window.LoadTimer->enabled()); // every row is read again
    ASSERT_TRUE(testsupport::waitUntil([this] { return !window.LoadTimer->enabled(); }));
    const hw2sim::SettingsBlock block = bravo->settings();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[16])), "Bravo user");
    EXPECT_EQ(serials(), QStringList({"ALPHA", "BRAVO"}));
}

} // namespace
