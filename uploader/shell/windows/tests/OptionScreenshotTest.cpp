/*
 * Opens the options dialog, the about box and the update window once per language, checks that no
 * text is clipped and saves a picture of each. One set of stored options fills the dialog in every
 * round. The language is chosen before the forms are built, and the captions are refreshed before
 * anything is shown or measured.
 */
#include "RecordingOptions.h"
#include "platform/vcl/PageControl.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/texts/TLocalizationHandler.h"
#include "shell/windows/TFormAbout.h"
#include "shell/windows/TFormAutomaticUpdate.h"
#include "shell/windows/TFormOption.h"
#include "testsupport/Languages.h"
#include "testsupport/TextFit.h"
#include "testsupport/Windows.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Pictures of the options dialog's tabs, the about box and the update window for reviewers, in
// each language, with every text readable.
TEST(OptionScreenshots, OptionTabsAboutBoxAndUpdateWindow) {
    QTemporaryDir folder;
    RecordingOptions options;
    // Filled rows give the folder and proxy fields real text, so that the pictures and the
    // clipping check don't work on empty fields.
    options.rows[QStringLiteral("PersonalFileSystemRootDir")] = QStringLiteral("/home/user/Havelmoor Files");
    options.rows[QStringLiteral("ProxyAddress")] = QStringLiteral("proxy.example");
    options.rows[QStringLiteral("ProxyPort")] = QStringLiteral("3128");
    options.rows[QStringLiteral("ProxyUsername")] = QStringLiteral("joe");
    options.rows[QStringLiteral("ProxyPassword")] = QStringLiteral("secret");
    options.rows[QStringLiteral("ApplicationLanguage")] = QStringLiteral("1");

    for (const testsupport::Language& language : testsupport::languages()) {
        SCOPED_TRACE(language.code);
        testsupport::useLanguage(language.slot);
        TFormOption form;
        TFormAbout about;
        TFormAutomaticUpdate update;
        localizationHandler().updateAllCaptions();
        form.setOptions(options);
        form.show();
        // The names follow the page order: index 0 is saved as options-general, index 2 as
        // options-connection.
        const char* names[] = {"options-general", "options-hr-monitors", "options-connection"};
        for (int page = 0; page < 3; ++page) {
            form.PageControlOptions->setCurrentIndex(page);
            testsupport::expectNoClippedText(form, QString::fromLatin1(names[page]));
            testsupport::saveScreenshot(form, QString::fromLatin1(names[page]), language.code);
        }
        // The stored password is "secret", so the field must show something else in the pictures.
        EXPECT_NE(form.EditProxyPassword->displayText(), QStringLiteral("secret"));
        form.close();

        about.show();
        testsupport::expectNoClippedText(about, QStringLiteral("about"));
        testsupport::saveScreenshot(about, QStringLiteral("about"), language.code);
        about.close();

        update.setEnvironment({&options, [](const QString&) { return true; }, folder.path(), 0, 5000});
        update.setUpdateUrl(QStringLiteral("https://service.example/files/setup.bin"));
        update.show();
        testsupport::expectNoClippedText(update, QStringLiteral("automatic update"));
        testsupport::saveScreenshot(update, QStringLiteral("automatic-update"), language.code);
        update.close();
    }
    // The language outlives the loop, so English is set again for tests that run later in the same
    // process.
    testsupport::useEnglishTexts();
}

} // namespace
