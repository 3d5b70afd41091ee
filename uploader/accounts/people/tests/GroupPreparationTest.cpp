// The project-group continuation question offscreen.
#include "accounts/people/TFormProjectGroupPreparation.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/MessageBoxScript.h"
#include "testsupport/Languages.h"
#include "testsupport/Windows.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// SameGroup, Else and Close press a button; Escape is a key sent to the dialog itself, and
// CloseBox goes through the window's close box.
enum class Leave { SameGroup, Else, Close, Escape, CloseBox };

TEST(GroupPreparation, EachWayOutGivesItsResult) {
    testsupport::useEnglishTexts();
    MessageBoxScript prompts;
    vcl::ScopedPrompts answering(prompts);
    TFormProjectGroupPreparation dialog;
    // A refusal needs a group without room: at 12 of 12 and at 13 of 12 the same-group button is
    // refused, at 3 of 12 it is not. Refused means that the dialog stays open with its result
    // still 0.
    struct Case {
        const char* what;
        int prepared, size;
        Leave leave;
        int result;
        bool refused;
    } cases[] = {
        {"same group with room", 3, 12, Leave::SameGroup, 1, false},
        {"same group when full", 12, 12, Leave::SameGroup, 0, true},
        {"same group beyond full", 13, 12, Leave::SameGroup, 0, true},
        {"another group when full", 12, 12, Leave::Else, 2, false},
        {"close", 3, 12, Leave::Close, 0, false},
        {"escape", 3, 12, Leave::Escape, 0, false},
        {"close box", 3, 12, Leave::CloseBox, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialog.preparedCount = c.prepared;
        dialog.groupSize = c.size;
        // A leftover value other than 0, so that the check after show() can prove the reset.
        dialog.result = 2;
        dialog.show();
        EXPECT_EQ(dialog.result, 0) << "reset at every show";
        EXPECT_EQ(
            dialog.LabelDeviceCount->text(),
            QStringLiteral("%1 devices are now prepared for the group and there are %2 people in the group.")
                .arg(c.prepared)
                .arg(c.size));
        // The prompts gather messages across all cases, so each case compares with the count taken
        // before its own click.
        const std::size_t messages = prompts.shown().size();
        switch (c.leave) {
        case Leave::SameGroup:
            QTest::mouseClick(dialog.ButtonPrepareForSameGroup, Qt::LeftButton);
            break;
        case Leave::Else:
            QTest::mouseClick(dialog.ButtonPrepareForElse, Qt::LeftButton);
            break;
        case Leave::Close:
            QTest::mouseClick(dialog.ButtonClose, Qt::LeftButton);
            break;
        case Leave::Escape:
            QTest::keyClick(&dialog, Qt::Key_Escape);
            break;
        case Leave::CloseBox:
            testsupport::pressCloseBox(dialog);
            break;
        }
        EXPECT_EQ(dialog.result, c.result);
        EXPECT_EQ(dialog.isVisible(), c.refused);
        // Fatal, because the checks below read shown().back(), which needs at least one message.
        ASSERT_EQ(prompts.shown().size(), messages + (c.refused ? 1 : 0));
        if (c.refused) {
            EXPECT_EQ(prompts.shown().back().lines,
                      QStringList{testsupport::englishText("form_prepare_devices_text71")});
            EXPECT_EQ(prompts.shown().back().title, QStringLiteral("Prepare devices"));
            EXPECT_EQ(prompts.shown().back().icon, DialogIcon::Information);
        }
        // A refused case leaves the dialog open; closing it here lets the next case begin with a
        // real show.
        dialog.close();
    }
}

} // namespace
