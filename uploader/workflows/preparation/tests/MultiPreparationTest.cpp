#include "PreparationFixture.h"
#include "platform/vcl/MenuItem.h"
#include "platform/vcl/StringGrid.h"
#include "recorders/NewHartwatchRecords.h"
#include "shell/common/TextWithValue.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/texts/TLocalizationHandler.h"
#include "testsupport/SimulatedRecorders.h"
#include "workflows/preparation/DevicePreparator.h"
#include "workflows/preparation/TFormDevicePreparation.h"
#include "workflows/preparation/TFormMultiPrepareDevices.h"

#include <QMenu>
#include <QTest>

namespace {

// The multi-device preparation over three simulated HW2 recorders with logs, the real
// preparation window, and the chooser answered by the prompts.
class MultiPreparationTest : public LoopbackPreparation {
protected:
    void SetUp() override {
        LoopbackPreparation::SetUp();
        for (const char* serial : {"HW0000000041", "HW0000000042", "HW0000000043"}) {
            auto recorder = sim.addRecorder(serial, {1001, 1002});
            hw2sim::StatusFields status = recorder->status();
            status.batteryLevel = 100;
            recorder->setStatus(status);
            recorders.push_back(recorder);
        }
        window.setWindows(&chooser, &preparation);
    }

    void showWindow() {
        window.show();
        ASSERT_TRUE(testsupport::waitUntil([this] { return !window.reading(); }));
    }

    void choose(int row, std::int64_t assessmentId, const char* person) {
        prompts.choices.push_back({assessmentId, QString::fromLatin1(person), QString()});
        window.TheGrid->clickButton(2, row);
    }

    void pressOk() { QTest::mouseClick(window.ButtonOK, Qt::LeftButton); }

    SimulatedHw2Recorders sim;
    std::vector<std::shared_ptr<hw2sim::Recorder>> recorders;
    DevicePreparator recorder;
    TFormDevicePreparation preparation{nullptr, &recorder, &services};
    TFormPrepareDevices chooser;
    TFormMultiPrepareDevices window;
};

TEST_F(MultiPreparationTest, DuplicateRefusedThenAbortAndResume) {
    showWindow();
    ASSERT_EQ(window.TheGrid->rowCount(), 4);
    EXPECT_EQ(window.TheGrid->cell(0, 2), "HW0000000042");

    choose(1, 102, "Anna");
    choose(2, 102, "Anna");
    prompts.push({vcl::mrOk});
    pressOk();
    EXPECT_EQ(prompts.messages(), QStringList{localizedText("form_multi_prepare_text10")});
    EXPECT_TRUE(operations().empty());

    // Row 2 back to none through its menu, then another assessment.
    window.TheGrid->clickButton(2, 2);
    EXPECT_EQ(window.MenuItemSelected->text(), window.TheGrid->cell(2, 2));
    window.MenuItemNone->trigger();
    window.ThePopupMenu->close();
    EXPECT_EQ(window.TheGrid->cell(1, 2), "-");
    choose(2, 103, "Anna");
    choose(3, 104, "Carl");
    EXPECT_EQ(window.TheGrid->cell(1, 3), "Carl");

    // The second recorder's preparation is aborted while it is being written.
    hw2sim::StatusFields low = recorders[1]->status();
    low.batteryLevel = 80;
    recorders[1]->setStatus(low);
    prompts.beforeAnswer = [&](int box) {
        if (box == 1)
            QTest::mouseClick(preparation.ButtonAbort, Qt::LeftButton);
    };
    prompts.push({vcl::mrOk}); // battery of the second
    pressOk();
    EXPECT_EQ(preparation.result, 2);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.items()[0].prepared);
    EXPECT_FALSE(window.items()[1].prepared);
    EXPECT_EQ(recorders[2]->measurements().size(), 2u);

    // OK again: the first is not prepared twice; the second, already reserved, asks first.
    prompts.beforeAnswer = nullptr;
    prompts.push({vcl::mrYes}); // already prepared for this assessment
    prompts.push({vcl::mrOk});  // battery
    prompts.push({vcl::mrOk});  // all prepared
    loop.service.clearRequests();
    pressOk();

    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(prompts.messages().back(), localizedText("form_multi_prepare_text8"));
    for (const auto& r : recorders)
        EXPECT_TRUE(r->measurements().empty());
    analysis::ServiceData stored = data();
    EXPECT_EQ(stored.findAssessment(102)->deviceName, "HW0000000041");
    EXPECT_EQ(stored.findAssessment(103)->deviceName, "HW0000000042");
    EXPECT_EQ(stored.findAssessment(104)->deviceName, "HW0000000043");
    EXPECT_EQ(loop.service.requests("getAssessment").size(), 2u);
    EXPECT_EQ(prompts.unanswered(), 0u);
}

// The chosen row's recorder is taken out after the rows were read and another plugged in: the
// preparation looks for the row's serial, so the other one keeps its clock and logs and is tied
// to no assessment.
TEST_F(MultiPreparationTest, SwappedRecorderOfARowIsNotPrepared) {
    showWindow();
    ASSERT_EQ(window.TheGrid->cell(0, 2), "HW0000000042");
    choose(2, 102, "Anna");
    sim.unplug("HW0000000042");
    auto stranger = sim.addRecorder("HW0000000049", {3001, 3002, 3003});
    prompts.push({vcl::mrOk});
    pressOk();

    EXPECT_EQ(stranger->measurements().size(), 3u);
    EXPECT_EQ(clockToDateTime(stranger->clock()), TDateTime::encode(2024, 3, 15, 10, 30, 0));
    EXPECT_FALSE(window.items()[1].prepared);
    EXPECT_FALSE(data().findAssessment(102)->deviceName);
    EXPECT_EQ(prompts.messages(),
              QStringList{textWithValue(localizedText("form_prepare_devices_text86"), "HW0000000042")});
}

TEST_F(MultiPreparationTest, NothingChosen) {
    showWindow();
    prompts.push({vcl::mrOk});
    pressOk();
    EXPECT_EQ(prompts.messages(), QStringList{localizedText("form_multi_prepare_text7")});
    window.close();
    EXPECT_FALSE(window.isVisible());
}

} // namespace
