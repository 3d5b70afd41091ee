/*
 * Takes one main window over fake neighbours through login, recorder search and the switch to each
 * language, checking for clipped text and saving a picture each time. The service address is
 * stored before the window is built, so that the window finds it on its first show. The language
 * goes back to English at the end because the localization handler is shared with whatever runs
 * later in the process.
 */
#include "FakeNeighbours.h"
#include "program/mainwindow/TFormMain.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/options/DBApi.h"
#include "shell/texts/TLocalizationHandler.h"
#include "testsupport/Languages.h"
#include "testsupport/ProgramOptions.h"
#include "testsupport/TextFit.h"
#include "testsupport/Windows.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

// Saves the main window in each language into the build tree for reviewers: logged in with the
// specialist role and two second-generation recorders, so every row shows.
TEST(MainWindowScreenshots, OnePerLanguage) {
    const testsupport::ProgramOptions options;
    dbApi().setString(QStringLiteral("NewServiceEndpointURL"),
                      QStringLiteral("https://service.havelmoor.example/Tollmere"));
    connectLocalizedControls();

    fakes::FakeNeighbours fake;
    fake.login.loginSucceeds = true;
    fake.login.pro = true;
    fake.login.onShow = [&] { fake.webService.user = QStringLiteral("anna.analyst"); };
    fake.selectDevice.generation = mainwindow::RecorderGeneration::Second;
    fake.deviceReader.count = 2;
    TFormMain window(fake.neighbours());
    localizationHandler().updateAllCaptions();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    // The login opens through calls posted after the first show, so the search is clicked once
    // those have run.
    window.ButtonSearchDevice->click();

    for (const testsupport::Language& language : testsupport::languages()) {
        window.changeLanguage(language.slot);
        testsupport::expectNoClippedText(window, QStringLiteral("main window ") + language.code);
        testsupport::saveScreenshot(window, QStringLiteral("main-window"), language.code);
    }
    localizationHandler().setLanguage(TLocalizationHandler::englishSlot);
}
