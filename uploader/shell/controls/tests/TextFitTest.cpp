// The shared message box and progress window keep every text readable in every language: the
// designed size is the smallest, longer texts make the controls and the window grow.
#include "testsupport/TextFit.h"

#include "shell/controls/LocalizedControls.h"
#include "shell/controls/TFormHVMDialog.h"
#include "shell/controls/TFormProgress.h"
#include "testsupport/Languages.h"
#include "testsupport/Windows.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Texts these windows show that run over more than one line in some language.
const char* const checkBoxCaptions[] = {"form_merge_tool_text3", "form_dezuriv_reader_text15",
                                        "form_dezuriv_reader_text14"};
const char* const progressTexts[] = {"form_main_text1", "form_hartwatch_conf_text28",
                                     "form_main_message_web_service_error"};

// Titles and messages of the program's boxes, the longest of each kind in some language.
struct TitledMessage {
    // Both members are text ids, looked up in the current language when a box is set up.
    const char* title;
    const char* message;
};
// Entry 1 is also the one saved as the long-title screenshot, so keep its place when adding pairs.
const TitledMessage titledMessages[] = {
    {"form_measurement_association_text1", "form_multi_device_upload_text36"},
    {"form_multi_config_tool_text13", "form_multi_device_upload_text35"},
    {"form_automatic_update_text13", "form_automatic_update_text14"},
    {"form_merge_tool_text1", "form_merge_tool_text2"},
    {"form_hartwatch_conf_text1", "form_main_message_web_service_error"},
    {"form_multi_offline_text8", "form_multi_offline_text10"},
    {"gen_application_name", "form_main_message_no_device_found"},
};

class TextFit : public ::testing::Test {
protected:
    // The language is global to the process. Resetting it here also covers a test that a failed
    // ASSERT ended early, which code at the end of the test body would not.
    void TearDown() override { testsupport::useEnglishTexts(); }
};

TEST_F(TextFit, MessageBoxShowsItsWholeCheckBoxCaption) {
    for (const testsupport::Language& language : testsupport::languages()) {
        testsupport::useLanguage(language.slot);
        for (const char* caption : checkBoxCaptions) {
            // Adds language and caption to a failure message, which would otherwise not tell which
            // pass of the loops failed.
            SCOPED_TRACE(testing::Message() << language.code << " " << caption);
            // A new box for each caption, because messages add up in a box and a size grown for
            // one text could hide clipping in the next.
            TFormHVMDialog box;
            box.setTitleId(QStringLiteral("gen_application_name"));
            box.setMessageId(QStringLiteral("form_main_message_web_service_error"));
            box.setCheckBoxTextId(QString::fromLatin1(caption));
            box.setButtons(DialogButtons::YesNo);
            box.setIcon(DialogIcon::Question);
            box.show();
            // The texts are measured once the window is really on screen, since the box may still
            // adjust its memo when it is painted.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
            testsupport::expectNoClippedText(box, QStringLiteral("message box"));
            // 307 is the designed width: longer texts may widen the box, shorter ones must not
            // shrink it.
            EXPECT_GE(box.width(), 307) << "never smaller than designed";
            box.close();
        }
    }
}

// A notice as the program shows one: an OK button and an icon.
void setUpNotice(TFormHVMDialog& dialog, const TitledMessage& box) {
    // Title and message go in as ids, so the language has to be chosen before this is called.
    dialog.setTitleId(QString::fromLatin1(box.title));
    dialog.setMessageId(QString::fromLatin1(box.message));
    dialog.setButtons(DialogButtons::Ok);
    dialog.setIcon(DialogIcon::Information);
}

TEST_F(TextFit, MessageBoxShowsItsWholeTitleAndMessage) {
    for (const testsupport::Language& language : testsupport::languages()) {
        testsupport::useLanguage(language.slot);
        for (const TitledMessage& box : titledMessages) {
            SCOPED_TRACE(testing::Message() << language.code << " " << box.title << " " << box.message);
            TFormHVMDialog dialog;
            setUpNotice(dialog, box);
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            testsupport::expectNoClippedText(dialog, QStringLiteral("message box"));
            EXPECT_GE(dialog.width(), 307) << "never smaller than designed";
            dialog.close();
        }
        // A fresh box for the picture, one per language, with the language code passed along to
        // tell the pictures apart.
        TFormHVMDialog longest;
        setUpNotice(longest, titledMessages[1]);
        testsupport::saveScreenshot(longest, QStringLiteral("message-box-long-title"), language.code);
    }
}

TEST_F(TextFit, MessageBoxShowsEveryLineOfALongMessage) {
    for (int lines = 3; lines <= 7; ++lines) {
        SCOPED_TRACE(testing::Message() << lines << " lines");
        QString text;
        // Adds one word at a time until the text wraps to exactly the wanted number of lines. A
        // word is much shorter than a line, so the count rises by one at most and the equality
        // test cannot be jumped over, which matters because the loop has no other exit. The result
        // ends with a barely filled last line, the one that would be cut off first if the memo
        // were too short.
        for (int word = 0;; ++word) {
            text += QStringLiteral("word%1 ").arg(word);
            // Built anew for each try: setMessage() appends, so reusing the box would count the
            // earlier, shorter texts as well.
            TFormHVMDialog measure;
            measure.setMessage(text);
            if (measure.memoLineCount() == lines)
                break;
        }
        // The measuring box was not shown; this one goes through the full path of buttons, layout
        // and painting with the text that was found.
        TFormHVMDialog dialog;
        dialog.setMessage(text);
        dialog.setButtons(DialogButtons::Ok);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        testsupport::expectNoClippedText(dialog, QStringLiteral("message box"));
    }
}

TEST_F(TextFit, ProgressWindowShowsItsWholeText) {
    for (const testsupport::Language& language : testsupport::languages()) {
        testsupport::useLanguage(language.slot);
        for (const char* text : progressTexts) {
            SCOPED_TRACE(testing::Message() << language.code << " " << text);
            // A new window for each text, so that a height gained from a longer text does not
            // carry over.
            TFormProgress progress;
            progress.setTextId(QString::fromLatin1(text));
            progress.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
            testsupport::expectNoClippedText(progress, QStringLiteral("progress window"));
            // The window may grow in height for texts that wrap, but 91 is its designed minimum.
            EXPECT_GE(progress.height(), 91) << "never smaller than designed";
            progress.close();
        }
    }
}

} // namespace
