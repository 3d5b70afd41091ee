#include "MultiNewHartwatchConfWindowFixture.h"
#include "platform/vcl/UiThread.h"
#include "recorders/NewHartwatchRecords.h"
#include "shell/controls/LocalizedControls.h"
#include "testsupport/Windows.h"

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
    EXPECT_EQ(shownLines().back(), english("form_hartwatch_reader_text7"));
    EXPECT_EQ(window.TheGrid->cell(TFormMultiNewHartwatchConf::MemoryColumn, 2), "25");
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
