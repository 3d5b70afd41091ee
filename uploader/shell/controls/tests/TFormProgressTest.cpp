/*
 * Checks how a caller sets up the progress window and that the window stays open until that caller
 * closes it. Texts may be given by id, and such a text is looked up again when the language
 * changes. That test alters the global localization handler, so it restores English and removes
 * its bindings before it ends.
 */
#include "shell/controls/TFormProgress.h"

#include "shell/controls/LocalizedControls.h"
#include "shell/texts/TLocalizationHandler.h"
#include "testsupport/Windows.h"

#include <QProgressBar>
#include <gtest/gtest.h>

namespace {

TEST(TFormProgress, ConfiguredByItsCaller) {
    TFormProgress progress;
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("FormProgress"));
    EXPECT_EQ(progress.size(), QSize(268, 91));
    progress.setCaptionId(QStringLiteral("gen_application_name"));
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("Havelmoor Zeredira"));
    progress.setCaption(QStringLiteral("Reading"));
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("Reading"));
    progress.setTextId(QStringLiteral("form_main_text1"));
    EXPECT_TRUE(progress.LabelText->text().startsWith(QStringLiteral("Measurements are being uploaded")));
    localizationHandler().setLanguage(TLocalizationHandler::swedishSlot);
    // The controls have to be connected before the refresh, which then reaches the label.
    connectLocalizedControls();
    localizationHandler().updateAllCaptions(); // a language switch relabels the text
    EXPECT_TRUE(progress.LabelText->text().startsWith(QStringLiteral("Mätningarna laddas upp")));
    localizationHandler().setLanguage(TLocalizationHandler::englishSlot);
    bindLocalizedControls({});
    localizationHandler().setCaptionRefresher({});
    // An unknown id yields an empty label, not the id itself.
    progress.setTextId(QStringLiteral("no_such_text"));
    EXPECT_EQ(progress.LabelText->text(), QString());
    progress.setMarquee(true);
    // Qt draws a moving busy bar when minimum and maximum are both 0.
    EXPECT_EQ(progress.ProgressBar->maximum(), 0);
    progress.setMarquee(false);
    EXPECT_EQ(progress.ProgressBar->maximum(), 100);
}

TEST(TFormProgress, ShowStartsTheBarAtItsMinimum) {
    TFormProgress progress;
    // Sets the maximum to 100, so that 60 is a real position to reset from.
    progress.setMarquee(false);
    progress.show();
    progress.ProgressBar->setValue(60);
    progress.close();
    progress.show();
    EXPECT_EQ(progress.ProgressBar->value(), 0);
    progress.close();
}

TEST(TFormProgress, OnlyItsCallerClosesIt) {
    TFormProgress progress;
    EXPECT_FALSE(progress.hasCloseBox());
    progress.show();
    testsupport::pressCloseBox(progress);
    // The close request from the window frame is refused, while close() from code works.
    EXPECT_TRUE(progress.isVisible());
    progress.close();
    EXPECT_FALSE(progress.isVisible());
    progress.close(); // closing it while hidden does nothing
    EXPECT_FALSE(progress.isVisible());
}

} // namespace
