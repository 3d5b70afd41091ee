#include "RecordingOptions.h"
#include "platform/vcl/PageControl.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/texts/TLocalizationHandler.h"
#include "shell/windows/TFormAbout.h"
#include "shell/windows/TFormAutomaticUpdate.h"
#include "shell/windows/TFormOption.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void save(QWidget& window, const QString& name) {
    const QDir folder(QStringLiteral(SCREENSHOT_DIR));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    ASSERT_TRUE(window.grab().save(path)) << path.toStdString();
}

// Pictures of the options dialog's tabs, the about box and the update window for reviewers.
TEST(OptionScreenshots, OptionTabsAboutBoxAndUpdateWindow) {
    connectLocalizedControls();
    localizationHandler().setLanguage(TLocalizationHandler::englishSlot);
    QTemporaryDir folder;
    RecordingOptions options;
    options.rows[QStringLiteral("PersonalFileSystemRootDir")] = QStringLiteral("/home/user/Havelmoor Files");
    options.rows[QStringLiteral("ProxyAddress")] = QStringLiteral("proxy.example");
    options.rows[QStringLiteral("ProxyPort")] = QStringLiteral("3128");
    options.rows[QStringLiteral("ProxyUsername")] = QStringLiteral("joe");
    options.rows[QStringLiteral("ProxyPassword")] = QStringLiteral("secret");
    options.rows[QStringLiteral("ApplicationLanguage")] = QStringLiteral("1");

    TFormOption form;
    TFormAbout about;
    TFormAutomaticUpdate update;
    localizationHandler().updateAllCaptions();
    form.setOptions(options);
    form.show();
    const char* names[] = {"options-general", "options-hr-monitors", "options-connection"};
    for (int page = 0; page < 3; ++page) {
        form.PageControlOptions->setCurrentIndex(page);
        save(form, QString::fromLatin1(names[page]));
    }
    EXPECT_NE(form.EditProxyPassword->displayText(), QStringLiteral("secret"));
    form.close();

    about.show();
    save(about, QStringLiteral("about"));

    update.setEnvironment({&options, [](const QString&) { return true; }, folder.path(), 0, 5000});
    update.setUpdateUrl(QStringLiteral("https://service.example/files/setup.bin"));
    update.show();
    save(update, QStringLiteral("automatic-update"));
}

} // namespace
