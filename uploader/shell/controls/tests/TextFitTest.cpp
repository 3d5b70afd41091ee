// The shared message box and progress window keep every text readable in every language: the
// designed size is the smallest, longer texts make the controls and the window grow.
#include "testsupport/TextFit.h"

#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/controls/TFormProgress.h"
#include "testsupport/Languages.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Texts these windows show that run over more than one line in some language.
const char* const checkBoxCaptions[] = {"form_merge_tool_text3", "form_dezuriv_reader_text15",
                                        "form_dezuriv_reader_text14"};
const char* const progressTexts[] = {"form_main_text1", "form_hartwatch_conf_text28",
                                     "form_main_message_web_service_error"};

class TextFit : public ::testing::Test {
protected:
    void TearDown() override { testsupport::useEnglishTexts(); }
};

TEST_F(TextFit, MessageBoxShowsItsWholeCheckBoxCaption) {
    for (const testsupport::Language& language : testsupport::languages()) {
        testsupport::useLanguage(language.slot);
        for (const char* caption : checkBoxCaptions) {
            SCOPED_TRACE(testing::Message() << language.code << " " << caption);
            TFormHVMDialog box;
            box.setTitleId(QStringLiteral("gen_application_name"));
            box.setMessageId(QStringLiteral("form_main_message_web_service_error"));
            box.setCheckBoxTextId(QString::fromLatin1(caption));
            box.setButtons(DialogButtons::YesNo);
            box.setIcon(DialogIcon::Question);
            box.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
            testsupport::expectNoClippedText(box, QStringLiteral("message box"));
            EXPECT_GE(box.width(), 307) << "never smaller than designed";
            box.close();
        }
    }
}

TEST_F(TextFit, ProgressWindowShowsItsWholeText) {
    for (const testsupport::Language& language : testsupport::languages()) {
        testsupport::useLanguage(language.slot);
        for (const char* text : progressTexts) {
            SCOPED_TRACE(testing::Message() << language.code << " " << text);
            TFormProgress progress;
            progress.setTextId(QString::fromLatin1(text));
            progress.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
            testsupport::expectNoClippedText(progress, QStringLiteral("progress window"));
            EXPECT_GE(progress.height(), 91) << "never smaller than designed";
            progress.close();
        }
    }
}

} // namespace
