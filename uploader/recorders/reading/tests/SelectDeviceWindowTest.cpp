// The device search window offscreen, over the real facade, the real driver libraries and
// simulated recorders of both generations.
#include "platform/vcl/Prompts.h"
#include "recorders/reading/FirstGenerationSearch.h"
#include "recorders/reading/TFormSelectDevice.h"
#include "recorders/reading/TIbiDeviceReader.h"
#include "recorders/reading/UiDispatcher.h"
#include "shell/controls/LocalizedControls.h"
#include "shell/controls/MessageBoxScript.h"
#include "testsupport/Languages.h"
#include "testsupport/SearchOnlyReaders.h"
#include "testsupport/SimulatedRecorders.h"
#include "testsupport/TextFit.h"
#include "testsupport/Windows.h"

#include <QProgressBar>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The program's facade over both generations' real searches.
struct RealFacade {
    testsupport::FirstGenerationSearchReader first;
    testsupport::Hw2DetectionReader second;
    // Must stay the last member: it takes the addresses of first and second, which are constructed
    // before it and destroyed after it. The outer braces initialize the member, the inner ones
    // build its single argument.
    TIbiDeviceReader reader{{&first, &second, nullptr, &reading::uiThreadDispatcher()}};
};

// The first generation wins when both are connected: the HW2 recorder is then not counted, so the
// device count stays 0. Two HW2 recorders also close the window with generation 2. When neither is
// found, the outcome is SearchFailed and the generation 0.
TEST(SelectDeviceWindowTest, ClosesWithTheGenerationFound) {
    testsupport::useEnglishTexts();
    struct Case {
        const char* name;
        bool firstGeneration;
        int hw2Recorders;
        int generation;
        DeviceSearchOutcome outcome;
        int deviceCount;
    };
    const Case cases[] = {
        {"none", false, 0, 0, SearchFailed, 0},
        {"first generation", true, 0, 1, MeasurementsFound, 0},
        {"both generations", true, 1, 1, MeasurementsFound, 0},
        {"one HW2", false, 1, 2, MeasurementsFound, 1},
        {"two HW2", false, 2, 2, MeasurementsFound, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<SimulatedHmoorRecorder> hmoor;
        if (c.firstGeneration)
            hmoor.emplace(SimulatedHmoorRecorder::twoLogs());
        else
            unsetenv("HMOORDRV_PORTS");
        // Declared before the facade and the window, so the simulated recorders outlive both.
        SimulatedHw2Recorders hw2;
        for (int i = 0; i < c.hw2Recorders; ++i)
            hw2.addRecorder("HW00000000B" + std::to_string(i), {1001});
        RealFacade facade;
        TFormSelectDevice window(facade.reader, reading::uiThreadDispatcher());
        MessageBoxScript boxes;
        // From here to the end of the case, prompts go to the script. It has to be in place before
        // showModal, because the message about finding nothing appears during that call.
        const vcl::ScopedPrompts answering(boxes);

        window.showModal(); // closes by itself
        EXPECT_EQ(window.deviceGeneration(), c.generation);
        // The window and the facade must agree, as later steps may ask either of them for the
        // generation.
        EXPECT_EQ(facade.reader.deviceType, c.generation);
        EXPECT_EQ(facade.reader.searchOutcome, c.outcome);
        EXPECT_EQ(facade.reader.getDeviceCount(), c.deviceCount);
        if (c.generation == 0) {
            // Stops here unless there is exactly one box, since the next lines index the first.
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Select device"));
            // Joining the lines makes the check independent of where the text is broken.
            EXPECT_EQ(boxes.shown()[0].lines.join(' '), QStringLiteral("No supported devices found."));
            EXPECT_EQ(boxes.shown()[0].icon, DialogIcon::Information);
        } else {
            EXPECT_TRUE(boxes.shown().empty());
        }
        // hmoor has a value under this same condition, so the dereference is valid. The search
        // must also leave the recorder's settings alone when the window starts it.
        if (c.firstGeneration) {
            for (const std::string& command : hmoor->recorder.commandTexts())
                EXPECT_NE(command.rfind("CS", 0), 0u) << "the search wrote " << command;
        }
    }
}

// Keeps what the window posts, so it stays in its searching state for the picture.
class HeldDispatcher : public reading::UiDispatcher {
public:
    // The closure is dropped without being run, so the search never gets past this point.
    void post(std::function<void()>, int) override {}
};

TEST(SelectDeviceWindowTest, ScreenshotsWithoutClippedTexts) {
    HeldDispatcher held;
    // No readers are needed, because nothing posted to the held dispatcher runs and so no search
    // reaches them.
    TIbiDeviceReader reader({nullptr, nullptr, nullptr, &held});
    TFormSelectDevice window(reader, held);
    for (const testsupport::Language& language : testsupport::languages()) {
        SCOPED_TRACE(language.code);
        // The language is switched before show(), and the same window is reused, so its texts have
        // to follow the language each time it is shown.
        testsupport::useLanguage(language.slot);
        window.show();
        // Qt draws a progress bar as a busy indicator when its minimum and maximum are both 0.
        EXPECT_EQ(window.ProgressBar->maximum(), 0) << "a marquee";
        EXPECT_EQ(window.cursor().shape(), Qt::WaitCursor);
        testsupport::expectNoClippedText(window, QString::fromLatin1(language.code));
        testsupport::saveScreenshot(window, QStringLiteral("select-device"), language.code);
        // Closing lets the next language go through show() again from a hidden window.
        window.close();
    }
    // The chosen language outlasts this test, so English is put back for whatever runs next.
    testsupport::useEnglishTexts();
}

} // namespace
