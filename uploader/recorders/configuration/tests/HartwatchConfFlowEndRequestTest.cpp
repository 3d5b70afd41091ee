#include "HartwatchConfFlowFixture.h"
#include "platform/vcl/ProgramEnd.h"
#include "recorders/HartwatchThreads.h"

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

// The reader the flow made is a worker object the settings writer uses from its own thread. A
// writer left running in the recorder's wait at the program's end may still call it after the
// window lets it go, so during the end the flow keeps it instead of freeing it.
TEST_F(HartwatchConfFlowTest, KeepsItsReaderForAWriterLeftRunningAtTheEnd) {
    struct WatchedReader : THartwatchReader {
        WatchedReader(Sleeper& sleeper, bool& freed)
            : THartwatchReader(hmoorDriver(), sleeper), freed_(freed) {}
        ~WatchedReader() override { freed_ = true; }
        bool& freed_;
    };
    SimulatedHmoorRecorder sim(recorderState());
    bool freed = false;
    HartwatchConfFlow::Environment ending = environment();
    ending.makeReader = [&] { return std::make_unique<WatchedReader>(sleeper, freed); };
    ending.processMessages = [] { vcl::requestProgramEnd(); };
    {
        HartwatchConfFlow flow(view, ending);
        EXPECT_FALSE(flow.connectDevice(nullptr));
        flow.closed();
    }
    EXPECT_FALSE(freed) << "the reader was freed during the end";
}

} // namespace
