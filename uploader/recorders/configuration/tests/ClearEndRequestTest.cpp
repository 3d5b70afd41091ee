#include "ConfigurationWindowFixture.h"
#include "shell/controls/LocalizedControls.h"
#include "testsupport/EndRequest.h"

#include <QElapsedTimer>
#include <cstdio>

namespace {

// The program is asked to end (a termination signal) while the single-recorder window's "Clear"
// waits for a recorder that does not answer the erase: the wait ends at once, no box tells of
// the refused erase, nothing is erased or sent afterwards, and closing the window does not wait
// for the driver. The request lasts for the rest of the process, hence an executable of its own.
TEST_F(ConfigurationWindowTest, EndRequestDuringASilentClearShowsNoBox) {
    auto recorder = plug("SILENT", 3);
    TFormNewHartwatchConf window;
    window.setEnvironment(confEnvironment());
    ASSERT_TRUE(window.connectDevice(-1));
    const QString memoryShown = window.LabelMemory->text();
    silenceFrom(*recorder, hw2command::erase);
    script.push({vcl::mrYes});
    std::size_t packetsAtTheRequest = 0;
    QObject context;
    testsupport::requestEndOnce(
        context, [&] { return hasReceived(*recorder, hw2command::erase); },
        [&] { packetsAtTheRequest = recorder->received().size(); });

    window.ButtonClearMemory->click();
    ASSERT_TRUE(vcl::programEndRequested()) << "the erase held the user-interface thread";
    QElapsedTimer closing;
    closing.start();
    window.close();
    std::printf("closing the window took %lld ms\n", static_cast<long long>(closing.elapsed()));

    EXPECT_EQ(script.shown().size(), 1u) << shownLines().join(u'\n').toStdString(); // the question only
    EXPECT_EQ(window.LabelMemory->text(), memoryShown);
    EXPECT_EQ(recorder->measurements().size(), 3u);
    EXPECT_EQ(recorder->received().size(), packetsAtTheRequest);
}

} // namespace
