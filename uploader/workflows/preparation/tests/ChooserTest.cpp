/*
 * Drives the chooser window by ticking grid rows and clicking buttons, with prepared answers for
 * the message boxes and a loopback service behind it. The checks then look at the page, the boxes
 * shown, the order of service operations and the stored data. Answers are queued before the step
 * that opens their box and are used up in the order they were pushed. Showing the window starts a
 * load of three service calls, so a test normally waits for it before touching a grid.
 */
#include "PreparationFixture.h"
#include "platform/vcl/PageControl.h"
#include "platform/vcl/StringGrid.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/texts/TLocalizationHandler.h"
#include "testsupport/ServiceErrorBox.h"
#include "testsupport/SimulatedRecorders.h"
#include "workflows/preparation/DevicePreparator.h"
#include "workflows/preparation/TFormDevicePreparation.h"
#include "workflows/preparation/TFormPrepareDevices.h"

#include <QTest>

namespace {

using Strings = QStringList;

// Searches from row 1, because row 0 holds the headings. The first match wins when a text occurs
// twice.
int rowWith(const vcl::StringGrid& grid, int col, const QString& text) {
    for (int row = 1; row < grid.rowCount(); ++row)
        if (grid.cell(col, row) == text)
            return row;
    // Callers test for a row greater than 0, which rules out both this value and the heading row.
    return -1;
}

// The chooser in single mode with the real preparation window over a simulated HW2 recorder,
// the group continuation answered by the prompts, and the loopback service with project groups.
class ChooserTest : public LoopbackPreparation {
protected:
    // The project groups are added before any chooser is shown, so its first load already finds
    // them.
    void SetUp() override {
        LoopbackPreparation::SetUp();
        addProjectGroups();
        chooser.setServices(&services);
        chooser.setWindows(&preparation, &continuation);
        chooser.multiMode = false;
    }

    // Waits for the load to end and for the progress window to go. A failed ASSERT in a helper
    // like this leaves only the helper, and the test itself runs on.
    void showChooser() {
        chooser.show();
        ASSERT_TRUE(testsupport::waitUntil([this] { return !chooser.loading() && !progress.isVisible(); }));
    }

    // Switches to the second tab, which holds the project groups, before ticking the box in column
    // 0 of the row whose column 1 has the name.
    void tickGroup(const QString& name) {
        chooser.PageControl->setCurrentIndex(1);
        const int row = rowWith(*chooser.AdvStringGridGroups, 1, name);
        ASSERT_GT(row, 0);
        chooser.AdvStringGridGroups->clickCheckBox(0, row);
    }

    // Clicks the button and waits until no call of the chooser is running, so the page and grids
    // can be read right afterwards.
    void next() {
        QTest::mouseClick(chooser.ButtonNext, Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([this] { return !chooser.loading(); }));
    }

    // Members are built in this order and destroyed in reverse. The preparation window keeps a
    // pointer to the recorder side, so that must stand before it, and the chooser, which points to
    // both windows, comes last.
    SimulatedHw2Recorders sim;
    DevicePreparator recorder;
    TFormDevicePreparation preparation{nullptr, &recorder, &services};
    TFormProjectGroupPreparation continuation;
    TFormPrepareDevices chooser;
};

// With a single open assessment there is nothing to choose, so one click on Next leads from the
// person to the finished preparation.
TEST_F(ChooserTest, PersonWithOneOpenAssessmentGoesStraightToThePreparation) {
    auto device = sim.addRecorder("HW0000000031", {1001});
    prompts.push({vcl::mrYes}); // erase
    prompts.push({vcl::mrOk});  // battery 80
    prompts.push({vcl::mrOk});  // complete
    showChooser();
    const int row = rowWith(*chooser.AdvStringGridUsers, 2, QStringLiteral("Carl"));
    ASSERT_GT(row, 0);
    chooser.AdvStringGridUsers->clickCheckBox(0, row);
    next();

    EXPECT_FALSE(chooser.isVisible());
    EXPECT_EQ(preparation.result, 0);
    EXPECT_EQ(prompts.messages().back(), localizedText("form_prepare_devices_text16"));
    EXPECT_TRUE(device->measurements().empty());
    // The first three operations are the load on show. getAssessments follows the click on Next,
    // and the last three belong to the preparation window.
    EXPECT_EQ(operations(), (Strings{"getUsers", "getUsers", "getGroupAssessments", "getAssessments",
                                     "getAssessment", "setAssessmentDevice", "setSomeDeviceStatistics"}));
    EXPECT_EQ(data().findAssessment(104)->deviceName, "HW0000000031");
}

// The group has three members: 31 already has a recorder, 32 is prepared first and 33 second. The
// two group answers ask for the same group again and then for the end.
TEST_F(ChooserTest, GroupLoopPreparesTheNextMember) {
    auto first = sim.addRecorder("HW0000000031", {});
    prompts.groupAnswers = {TFormProjectGroupPreparation::SameGroupResult,
                            TFormProjectGroupPreparation::CloseResult};
    prompts.push({vcl::mrOk}); // battery 80
    prompts.push({vcl::mrOk}); // connect the next recorder
    // Boxes are counted from 0, so box 1 is the request to connect the next recorder. Swapping the
    // simulated recorders just before its answer lets the second preparation find HW0000000032.
    prompts.beforeAnswer = [&](int box) {
        if (box == 1) {
            sim.simulator.removeRecorder("HW0000000031");
            sim.addRecorder("HW0000000032", {});
        }
    };
    prompts.push({vcl::mrOk}); // battery 80
    showChooser();
    tickGroup(QStringLiteral("Nordic Runners"));
    next();
    ASSERT_EQ(chooser.page, TFormPrepareDevices::GroupMembersPage);
    EXPECT_EQ(
        chooser.AdvStringGridGroupMembers->cell(2, rowWith(*chooser.AdvStringGridGroupMembers, 1, "31")),
        "HW0000000070");

    chooser.AdvStringGridGroupMembers->clickCheckBox(0, rowWith(*chooser.AdvStringGridGroupMembers, 1, "32"));
    QTest::mouseClick(chooser.ButtonNext, Qt::LeftButton);
    // "Same group": the members come again, the prepared one now with its recorder.
    ASSERT_TRUE(testsupport::waitUntil([this] { return !chooser.loading(); }));
    ASSERT_EQ(chooser.page, TFormPrepareDevices::GroupMembersPage);
    EXPECT_EQ(
        chooser.AdvStringGridGroupMembers->cell(2, rowWith(*chooser.AdvStringGridGroupMembers, 1, "32")),
        "HW0000000031");

    // The member who already has a recorder is refused; the last one is prepared.
    chooser.AdvStringGridGroupMembers->clickCheckBox(0, rowWith(*chooser.AdvStringGridGroupMembers, 1, "31"));
    // This answers the refusal box. It is pushed only now, after the earlier answers have been
    // used, so that it cannot be taken by another box.
    prompts.push({vcl::mrOk});
    next();
    EXPECT_EQ(prompts.messages().back(), localizedText("form_prepare_devices_text81"));
    chooser.AdvStringGridGroupMembers->clickCheckBox(0, rowWith(*chooser.AdvStringGridGroupMembers, 1, "33"));
    next();

    EXPECT_FALSE(chooser.isVisible());
    // After member 32 is prepared, two of the three have a recorder, 31 and 32, which gives {2,
    // 3}. After 33 it is {3, 3}.
    EXPECT_EQ(prompts.continuations, (std::vector<std::pair<int, int>>{{2, 3}, {3, 3}}));
    analysis::ServiceData stored = data();
    EXPECT_EQ(stored.findAssessment(502)->deviceName, "HW0000000031");
    EXPECT_EQ(stored.findAssessment(503)->deviceName, "HW0000000032");
    EXPECT_TRUE(first->measurements().empty());
    // An answer left over would mean that an expected box never appeared.
    EXPECT_EQ(prompts.unanswered(), 0u);
}

// An empty group brings a message and leaves the user on the selection page, free to choose
// another.
TEST_F(ChooserTest, GroupWithoutOpenAssessments) {
    prompts.push({vcl::mrOk});
    showChooser();
    tickGroup(QStringLiteral("Swimmers"));
    next();
    EXPECT_EQ(chooser.page, TFormPrepareDevices::SelectionPage);
    EXPECT_EQ(prompts.messages(), QStringList{localizedText("form_prepare_devices_text68")});
    EXPECT_TRUE(chooser.isVisible());
    chooser.close();
}

TEST_F(ChooserTest, MultiModeHandsBackTheChoice) {
    chooser.multiMode = true;
    showChooser();
    tickGroup(QStringLiteral("Nordic Runners"));
    next();
    chooser.AdvStringGridGroupMembers->clickCheckBox(0, rowWith(*chooser.AdvStringGridGroupMembers, 1, "33"));
    next();
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_EQ(chooser.result, 1);
    EXPECT_EQ(chooser.selectedAssessmentId, 503);
    EXPECT_EQ(chooser.selectedGroupName, "Nordic Runners");
    EXPECT_EQ(chooser.selectedPersonText, "33");
    // The last operation is still the reading of the members, which shows that multi mode did not
    // start a preparation of its own.
    EXPECT_EQ(operations().back(), "getAssessments");
}

// The clicks come once the load's third call has reached the service, while that call is still
// unanswered. The busy chooser has to ignore both search buttons.
TEST_F(ChooserTest, SearchWhileTheLoadRunsStartsNothing) {
    loop.service.script("getGroupAssessments", analysis::Outcome(analysis::Outcome::Normal, 500));
    chooser.show();
    ASSERT_TRUE(testsupport::waitUntil([this] { return operations().size() == 3; }));
    QTest::mouseClick(chooser.ButtonSearch, Qt::LeftButton);
    QTest::mouseClick(chooser.ButtonSearchGroups, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([this] { return !chooser.loading() && !progress.isVisible(); }));
    // Gives a search that was started by mistake time to reach the service. Without this pause the
    // operations could be compared too early and the test would pass regardless.
    testsupport::waitFor(std::chrono::milliseconds(200));
    EXPECT_EQ(operations(), (Strings{"getUsers", "getUsers", "getGroupAssessments"}));
    EXPECT_GT(rowWith(*chooser.AdvStringGridGroups, 1, QStringLiteral("Nordic Runners")), 0);
    chooser.close();
}

// A chooser without its lists is of no use, so it closes after the error box. Its result keeps the
// initial 2, which differs from the 1 of a handed back choice.
TEST_F(ChooserTest, LoadFailureClosesTheChooser) {
    failEveryTry("getGroupAssessments");
    prompts.push({vcl::mrOk});
    chooser.show();
    ASSERT_TRUE(testsupport::waitUntil([this] { return !chooser.isVisible(); }));
    EXPECT_TRUE(
        testsupport::showsServiceFailure(prompts.messages(), front, ServiceFailureKind::ServiceFault));
    EXPECT_EQ(prompts.shown().front().title, localizedText("form_main_message_title"));
    EXPECT_EQ(chooser.result, 2);
}

TEST_F(ChooserTest, FailedSearchShowsTheMainWindowsServiceErrorAndStaysOpen) {
    showChooser();
    // Set only after the first load, because that load calls getGroupAssessments too and its
    // failure would close the chooser.
    failEveryTry("getGroupAssessments");
    prompts.push({vcl::mrOk});
    QTest::mouseClick(chooser.ButtonSearchGroups, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([this] { return !prompts.shown().empty(); }));
    EXPECT_TRUE(
        testsupport::showsServiceFailure(prompts.messages(), front, ServiceFailureKind::ServiceFault));
    EXPECT_EQ(prompts.shown().front().title, localizedText("form_main_message_title"));
    EXPECT_EQ(prompts.shown().front().icon, DialogIcon::Error);
    EXPECT_TRUE(chooser.isVisible());
    chooser.close();
}

} // namespace
