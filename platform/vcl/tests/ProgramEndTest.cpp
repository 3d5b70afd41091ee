#include "platform/vcl/ProgramEnd.h"

#include "platform/vcl/Button.h"
#include "platform/vcl/Form.h"
#include "platform/vcl/MenuItem.h"
#include "platform/vcl/Prompts.h"
#include "platform/vcl/StringGrid.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class EndProbeForm : public vcl::Form {
public:
    int shows = 0;
    int ends = 0;

protected:
    void FormShow() override { ++shows; }
    void FormEnded() override { ++ends; }
};

// Answers every window with OK in place of the user.
class AnsweringOk : public vcl::Prompts {
public:
    bool answerModal(vcl::Form& form) override {
        ++asked;
        form.setModalResult(vcl::mrOk);
        return true;
    }
    int asked = 0;
};

// The program's end comes while a window is open, as a termination signal brings it: the open
// window answers mrEnded, not the Cancel of a closed window, and a window asked for afterwards is
// neither shown nor answered by anyone. The request lasts for the rest of the process, hence an
// executable of its own.
TEST(ProgramEnd, ModalWindowsAnswerEndedOnceTheEndIsRequested) {
    EndProbeForm open;
    QTimer::singleShot(0, &open, [] {
        vcl::requestProgramEnd();
        QCoreApplication::exit(0);
    });
    EXPECT_EQ(open.showModal(), vcl::mrEnded);
    EXPECT_EQ(open.shows, 1);
    EXPECT_EQ(open.ends, 1);

    AnsweringOk answering;
    vcl::ScopedPrompts scope(answering);
    EndProbeForm later;
    EXPECT_EQ(later.showModal(), vcl::mrEnded);
    EXPECT_EQ(later.shows, 0);
    EXPECT_FALSE(later.isVisible());
    EXPECT_EQ(later.ends, 1);
    EXPECT_EQ(answering.asked, 0);
}

// Once the end is requested no button, menu item or grid button starts a handler: a click that
// arrives during the end starts no flow in any window.
TEST(ProgramEnd, ClicksStartNothingOnceTheEndIsRequested) {
    vcl::requestProgramEnd();
    int handled = 0;
    vcl::Button button;
    button.OnClick = [&](QObject*) { ++handled; };
    vcl::MenuItem item;
    item.OnClick = [&](QObject*) { ++handled; };
    vcl::StringGrid grid;
    grid.setColCount(1);
    grid.setRowCount(2);
    grid.addButton(0, 1, 50, 18, QStringLiteral("Open..."), Qt::AlignHCenter);
    grid.OnButtonClick = [&](int, int) { ++handled; };

    button.click();
    item.trigger();
    grid.clickButton(0, 1);
    EXPECT_EQ(handled, 0);
}

} // namespace
