#include "HartwatchConfFlowFixture.h"
#include "platform/vcl/ProgramEnd.h"

namespace {

// The search for a first-generation recorder lets pending events run before the recorder's
// settings are read; when they bring the program's end (a termination signal), the recorder is
// not read and the window is not shown. The request lasts for the rest of the process, hence an
// executable of its own.
TEST_F(HartwatchConfFlowTest, ReadsNoSettingsOnceTheEndIsRequested) {
    SimulatedHmoorRecorder sim(recorderState());
    HartwatchConfFlow::Environment ending = environment();
    std::size_t commandsAtTheEnd = 0;
    ending.processMessages = [&] {
        vcl::requestProgramEnd();
        commandsAtTheEnd = sim.recorder.commandTexts().size();
    };
    HartwatchConfFlow flow(view, ending);

    EXPECT_FALSE(flow.connectDevice(nullptr));
    EXPECT_GT(commandsAtTheEnd, 0u) << "the recorder was found before the end";
    EXPECT_EQ(sim.recorder.commandTexts().size(), commandsAtTheEnd);
    EXPECT_EQ(flow.reader(), nullptr);
}

} // namespace
