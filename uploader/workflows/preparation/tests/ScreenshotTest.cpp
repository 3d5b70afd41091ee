/*
 * Brings the preparation windows up in each test language, checks the shown page for clipped text
 * and saves a picture of it. The first test holds its window in the search step with a recorder
 * that answers on demand, and the others wait for loading or reading to end before the picture.
 * Windows are built once per test and reused by the language loop, so each round has to leave its
 * window hidden or closed. Answers to prompts are queued before the step that asks for them.
 */
#include "PreparationFixture.h"
#include "platform/vcl/PageControl.h"
#include "platform/vcl/StringGrid.h"
#include "shell/controls/LocalizedControls.h"
#include "testsupport/SimulatedRecorders.h"
#include "testsupport/TextFit.h"
#include "testsupport/Windows.h"
#include "workflows/preparation/RecorderPreparation.h"
#include "workflows/preparation/TFormDevicePreparation.h"
#include "workflows/preparation/TFormMultiPrepareDevices.h"
#include "workflows/preparation/TFormPrepareDevices.h"

#include <QTest>

namespace {

// A recorder side whose search ends only when the test says so: the window stays in its
// first step for the picture.
class WaitingRecorder : public RecorderPreparation {
public:
    void findDevice(int, const QString&) override {}
    void prepareDevice(TDateTime) override {}
    // The status is set before onDeviceFound runs, so its handler finds the outcome already in
    // place.
    void endSearch() {
        foundStatus = RecorderNotFound;
        onDeviceFound();
    }
};

// Pictures of the preparation windows in each language for reviewers, each checked for texts
// that do not fit.
class PreparationScreenshots : public LoopbackPreparation {
protected:
    // Checks and saves the window as it stands, so the caller has to bring it to the wanted page
    // first.
    template <class Window> void picture(Window& window, const char* name, const char* language) {
        testsupport::expectNoClippedText(window, QString::fromLatin1(language));
        testsupport::saveScreenshot(window, QString::fromLatin1(name), language);
    }
};

TEST_F(PreparationScreenshots, DevicePreparation) {
    WaitingRecorder recorder;
    TFormDevicePreparation window(nullptr, &recorder, &services);
    for (const testsupport::Language& language : testsupport::languages()) {
        SCOPED_TRACE(language.code);
        testsupport::useLanguage(language.slot);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        picture(window, "device-preparation", language.code);
        // The OK answer has to be waiting before endSearch, which leads to the prompt it is for.
        // The wait for the hidden window keeps the next language from starting on one that is
        // still closing.
        prompts.push({vcl::mrOk});
        recorder.endSearch();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !window.isVisible(); }));
    }
}

TEST_F(PreparationScreenshots, Chooser) {
    addProjectGroups();
    TFormPrepareDevices window;
    window.setServices(&services);
    window.multiMode = true;
    for (const testsupport::Language& language : testsupport::languages()) {
        SCOPED_TRACE(language.code);
        testsupport::useLanguage(language.slot);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !window.loading() && !progress.isVisible(); }));
        picture(window, "prepare-devices-people", language.code);
        window.PageControl->setCurrentIndex(1);
        picture(window, "prepare-devices-groups", language.code);
        // Back to the people's page, since the ticks below go into its grid.
        window.PageControl->setCurrentIndex(0);
        // Person 10 has two open assessments: the assessments page.
        for (int row = 1; row < window.AdvStringGridUsers->rowCount(); ++row)
            if (window.AdvStringGridUsers->cell(1, row) == "AA-1" ||
                window.AdvStringGridUsers->cell(1, row) == "10")
                window.AdvStringGridUsers->clickCheckBox(0, row);
        QTest::mouseClick(window.ButtonNext, Qt::LeftButton);
        ASSERT_TRUE(
            testsupport::waitUntil([&] { return window.page == TFormPrepareDevices::AssessmentsPage; }));
        // Row 0 is the header, so row 1 is the first assessment.
        window.AdvStringGridAssessments->clickCheckBox(0, 1);
        picture(window, "prepare-devices-assessments", language.code);
        window.close();
    }
}

TEST_F(PreparationScreenshots, MultiPreparation) {
    SimulatedHw2Recorders sim;
    sim.addRecorder("HW0000000041", {1001});
    sim.addRecorder("HW0000000042", {});
    TFormPrepareDevices chooser;
    TFormMultiPrepareDevices window;
    window.setWindows(&chooser, nullptr);
    for (const testsupport::Language& language : testsupport::languages()) {
        SCOPED_TRACE(language.code);
        testsupport::useLanguage(language.slot);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The buttons clicked below belong to recorder rows, so the reading has to be over first.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !window.reading(); }));
        // Each choice is queued just before its click: 102 answers the button in row 1, 501 the
        // one in row 2.
        prompts.choices.push_back({102, QStringLiteral("Anna Äijälä"), QString()});
        window.TheGrid->clickButton(2, 1);
        prompts.choices.push_back({501, QStringLiteral("31"), QStringLiteral("Nordic Runners")});
        window.TheGrid->clickButton(2, 2);
        picture(window, "multi-prepare-devices", language.code);
        window.close();
    }
}

} // namespace
