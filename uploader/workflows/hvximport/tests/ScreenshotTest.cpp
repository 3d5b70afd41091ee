/*
 * Takes one window through a complete import for each language and saves a picture at four stages.
 * Slowed service calls hold the scan and the import open long enough to be captured, and the test
 * waits for the run to finish before it checks the next mode. The window and the service are
 * shared by all passes, so each pass first restores the sample data and clears the requests.
 */
#include "HvxImportJourney.h"
#include "testsupport/TextFit.h"
#include "testsupport/Windows.h"

namespace {

using analysis::Outcome;

// Pictures of the window in its four modes in each language, each checked for texts that do not
// fit: the scan and the import while a slow call runs, the person list and the skipped list.
class HvxImportScreenshots : public HvxImportJourney {
protected:
    // A failed ASSERT in here only leaves this helper; the test that called it goes on.
    void capture(const char* name, const testsupport::Language& language) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        testsupport::expectNoClippedText(window,
                                         QString::fromLatin1(name) + u' ' + QLatin1String(language.code));
        testsupport::saveScreenshot(window, QString::fromLatin1(name), language.code);
    }
};

TEST_F(HvxImportScreenshots, ScanPersonListImportAndSkippedList) {
    const QString path = writeHvx(threePersons());
    for (const testsupport::Language& language : testsupport::languages()) {
        SCOPED_TRACE(language.code);
        testsupport::useLanguage(language.slot);
        loop.service.withData([](analysis::ServiceData& data) { data = testsupport::sampleServiceData(); });
        // The waits below look for operations that have been requested; entries left from the
        // previous language could end them too early.
        loop.service.clearRequests();

        // Scripted before the window is shown, because showing it sets off the scan that makes
        // this call.
        loop.service.script("getUsers", Outcome(Outcome::Normal, 800));
        window.hvxPath = path;
        window.show();
        ASSERT_TRUE(testsupport::waitUntil([this] { return !loop.operations().isEmpty(); }));
        capture("hvx-scan", language);
        waitWhileRunning();
        ASSERT_EQ(window.flow().mode(), ImportMode::PersonList);
        choose(QStringLiteral("Carlsson"), window.MenuItemIgnore);
        capture("hvx-persons", language);

        loop.service.script("createMeasurements", Outcome(Outcome::Normal, 800));
        QTest::mouseClick(window.ButtonOK, Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil(
            [this] { return loop.operations().contains(QStringLiteral("createMeasurements")); }));
        capture("hvx-import", language);
        waitWhileRunning();
        ASSERT_EQ(window.flow().mode(), ImportMode::SkippedList);
        capture("hvx-skipped", language);
        QTest::mouseClick(window.ButtonOK, Qt::LeftButton);
        // The next pass shows the same window again, so it has to be closed first.
        ASSERT_TRUE(testsupport::waitUntil([this] { return !window.isVisible(); }));
    }
    testsupport::useEnglishTexts();
}

} // namespace
