#include "ConfigurationWindowFixture.h"
#include "platform/vcl/ProgramEnd.h"
#include "recorders/configuration/TFormNewHartwatchAdvSettings.h"
#include "shell/controls/LocalizedControls.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

// The program is asked to end while the advanced settings, whose "Defaults" restored the
// recorder's factory settings, are open: the end is no answer, so the window does not read the
// recorder again. The request lasts for the rest of the process, hence an executable of its own.
TEST_F(ConfigurationWindowTest, NoReadingAgainAfterDefaultsOnceTheEndIsRequested) {
    auto recorder = plug("RESTORE");
    TFormNewHartwatchAdvSettings advanced;
    TFormNewHartwatchConf window;
    window.setEnvironment(confEnvironment(&advanced));
    ASSERT_TRUE(window.connectDevice(-1));

    struct RestoreThenEnd : vcl::Prompts {
        explicit RestoreThenEnd(MessageBoxScript& boxes, hw2sim::Recorder& recorder)
            : boxes(boxes), recorder(recorder) {}
        bool answerModal(vcl::Form& form) override {
            auto* adv = qobject_cast<TFormNewHartwatchAdvSettings*>(&form);
            if (!adv)
                return boxes.answerModal(form);
            adv->show();
            adv->ButtonDefaults->click();
            QTimer::singleShot(0, adv, [this] {
                packetsAtTheRequest = recorder.received().size();
                vcl::requestProgramEnd();
                QCoreApplication::exit(0);
            });
            return false; // shown for real until the end comes
        }
        MessageBoxScript& boxes;
        hw2sim::Recorder& recorder;
        std::size_t packetsAtTheRequest = 0;
    } prompts(script, *recorder);
    vcl::ScopedPrompts scoped(prompts);
    script.push({vcl::mrYes});

    window.ButtonAdvSettings->click();
    ASSERT_TRUE(vcl::programEndRequested());
    EXPECT_TRUE(advanced.restored);
    EXPECT_EQ(recorder->settings(), hw2sim::Recorder::defaultSettings());
    EXPECT_EQ(recorder->received().size(), prompts.packetsAtTheRequest) << "the recorder was read again";
}

} // namespace
