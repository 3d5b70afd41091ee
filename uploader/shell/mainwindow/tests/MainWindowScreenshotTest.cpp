/*
 * Runs a TFormMain on fake collaborators, clicks its device search, then switches the same open
 * window through three languages and grabs it to a PNG after each switch. The options come from a
 * database in a temporary folder, which has to be open in the shared dbApi() before the window is
 * built.
 */
#include "FakeNeighbours.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/mainwindow/TFormMain.h"
#include "shell/options/DBApi.h"
#include "shell/options/OptionsDatabase.h"
#include "shell/options/tests/NoKeyring.h"
#include "shell/texts/TLocalizationHandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// Saves the main window in each language into the build tree for reviewers: logged in with the
// specialist role and two second-generation recorders, so every row shows.
TEST(MainWindowScreenshots, OnePerLanguage) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString database = folder.filePath(QStringLiteral("Data/havelmoor.ib"));
    createOptionsDatabase(database);
    // With a store set here, DBApi does not create the platform's one, so the test stays out of
    // the user's own credentials.
    dbApi().setSecretStore(std::make_shared<NoKeyring>());
    dbApi().open(database);
    dbApi().setString(QStringLiteral("NewServiceEndpointURL"),
                      QStringLiteral("https://service.havelmoor.example/Tollmere"));
    connectLocalizedControls();

    fakes::FakeNeighbours fake;
    fake.login.loginSucceeds = true;
    fake.login.pro = true;
    fake.login.onShow = [&] { fake.webService.user = QStringLiteral("anna.analyst"); };
    fake.selectDevice.generation = 2;
    fake.deviceReader.count = 2;
    TFormMain window(fake.neighbours());
    localizationHandler().updateAllCaptions();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A fixed ten passes deliver events already queued before the click, without waiting on a
    // condition.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    window.ButtonSearchDevice->click();

    const QDir screenshots(QStringLiteral(SCREENSHOT_DIR));
    ASSERT_TRUE(screenshots.mkpath(QStringLiteral(".")));
    const std::pair<int, const char*> languages[] = {{TLocalizationHandler::finnishSlot, "fi"},
                                                     {TLocalizationHandler::englishSlot, "en"},
                                                     {TLocalizationHandler::swedishSlot, "sv"}};
    for (const auto& [slot, code] : languages) {
        window.changeLanguage(slot);
        const QString path =
            screenshots.filePath(QStringLiteral("main-window-%1.png").arg(QLatin1String(code)));
        ASSERT_TRUE(window.grab().save(path)) << path.toStdString();
        // Reading the file back shows that it decodes as an image of the window's size, which
        // save() alone does not.
        EXPECT_EQ(QImage(path).size(), window.size());
    }
    // The localization handler outlives this test, so the last language of the loop would
    // otherwise stay set.
    localizationHandler().setLanguage(TLocalizationHandler::englishSlot);
    // dbApi() lives until the process ends; closing here releases the database before the
    // destructor of folder removes the directory.
    dbApi().close();
}
