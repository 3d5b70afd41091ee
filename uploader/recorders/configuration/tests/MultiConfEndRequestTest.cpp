#include "MultiNewHartwatchConfWindowFixture.h"
#include "platform/vcl/ProgramEnd.h"
#include "recorders/NewHartwatchDevice.h"
#include "recorders/configuration/NewHartwatchConfFirmware.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

// The program is asked to end (a termination signal) while the single-recorder window that
// "Open..." showed is open: its end is no answer, so no reading pass of every recorder follows,
// and neither an "Open..." nor the firmware check after the request contacts a recorder. The
// request lasts for the rest of the process, hence an executable of its own.
TEST_F(MultiNewHartwatchConfWindowTest, NoRecorderIsContactedOnceTheEndIsRequested) {
    auto alpha = plug("ALPHA", 3);
    auto bravo = plug("BRAVO", 2);
    showAndLoad();
    struct EndWhileOpen : vcl::Prompts {
        explicit EndWhileOpen(MessageBoxScript& boxes) : boxes(boxes) {}
        bool answerModal(vcl::Form& form) override {
            if (!qobject_cast<TFormNewHartwatchConf*>(&form))
                return boxes.answerModal(form);
            ++opened;
            QTimer::singleShot(0, &form, [] {
                vcl::requestProgramEnd();
                QCoreApplication::exit(0);
            });
            return false; // shown for real until the end comes
        }
        MessageBoxScript& boxes;
        int opened = 0;
    } prompts(script);
    vcl::ScopedPrompts scoped(prompts);
    const std::size_t alphaPackets = alpha->received().size();

    window.TheGrid->clickButton(TFormMultiNewHartwatchConf::OpenColumn, 2);
    ASSERT_EQ(prompts.opened, 1);
    // A pass that started would hold the timer until it had read every recorder.
    ASSERT_TRUE(testsupport::waitUntil([this] { return !window.LoadTimer->enabled(); }));
    EXPECT_EQ(alpha->received().size(), alphaPackets) << "the other recorder was read";

    const std::size_t bravoPackets = bravo->received().size();
    window.TheGrid->clickButton(TFormMultiNewHartwatchConf::OpenColumn, 1);
    EXPECT_FALSE(window.LoadTimer->enabled());
    EXPECT_EQ(prompts.opened, 1);
    EXPECT_EQ(alpha->received().size(), alphaPackets);
    EXPECT_EQ(bravo->received().size(), bravoPackets);

    // The firmware check, which lets pending events run before each recorder, asks none.
    NewHartwatchDevice device;
    int asked = 0;
    EXPECT_FALSE(hw2conf::isUpgradeNeeded(device, [&asked] { ++asked; }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(alpha->received().size(), alphaPackets);
    EXPECT_EQ(bravo->received().size(), bravoPackets);
}

} // namespace
