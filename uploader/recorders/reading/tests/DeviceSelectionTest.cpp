// The recorder search of the device search window, over the real facade and fake reader windows.
#include "recorders/reading/DeviceSelection.h"

#include "FakeReading.h"
#include "recorders/reading/TIbiDeviceReader.h"

#include <gtest/gtest.h>

namespace {

// Counts the calls instead of setting flags, so a second close or message would show up as well.
struct RecordingView : reading::DeviceSelection::View {
    void showNoDeviceMessage() override { ++messages; }
    void closeWindow() override { ++closes; }
    int messages = 0;
    int closes = 0;
};

TEST(DeviceSelectionTest, FirstGenerationWinsAndOnlyNoRecorderAtAllGivesTheMessage) {
    struct Case {
        const char* name;
        DeviceSearchOutcome first;
        DeviceSearchOutcome second;
        int generation;
        bool secondTried;
        bool message;
    };
    // Only NoDeviceFound from the first generation moves the search on. SearchFailed and
    // NoMeasurements both mean that a recorder is there, so the second generation is not tried.
    const Case cases[] = {
        {"first with logs", MeasurementsFound, MeasurementsFound, 1, false, false},
        {"first unreadable", SearchFailed, MeasurementsFound, 1, false, false},
        {"first empty", NoMeasurements, NoDeviceFound, 1, false, false},
        {"second with logs or several", NoDeviceFound, MeasurementsFound, 2, true, false},
        {"second unreadable", NoDeviceFound, SearchFailed, 2, true, false},
        {"second empty", NoDeviceFound, NoMeasurements, 2, true, false},
        {"none", NoDeviceFound, NoDeviceFound, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFirstGeneration first;
        FakeSecondGeneration second;
        ManualDispatcher dispatcher;
        TIbiDeviceReader reader({&first, &second, nullptr, &dispatcher});
        first.state.outcome = c.first;
        second.state.outcome = c.second;
        RecordingView view;
        reading::DeviceSelection selection(view, reader, dispatcher);

        selection.start();
        EXPECT_EQ(first.state.searches, 0); // not inside the show
        // The manual dispatcher notes the delay but does not wait for it, so the pump below runs
        // the search at once.
        EXPECT_EQ(dispatcher.delays, std::vector<int>{1000});
        dispatcher.pump();
        EXPECT_EQ(selection.deviceGeneration, 1);
        EXPECT_EQ(first.state.searches, 1);
        // The first generation answers through a held callback, so the search rests here until the
        // test finishes it. The pump then runs the follow-up, including the second generation's
        // search, which answers directly.
        first.finishSearch();
        dispatcher.pump();

        EXPECT_EQ(selection.deviceGeneration, c.generation);
        EXPECT_EQ(second.state.searches, c.secondTried ? 1 : 0);
        EXPECT_EQ(view.messages, c.message ? 1 : 0);
        EXPECT_EQ(view.closes, 1);
        EXPECT_EQ(reader.deviceType, c.generation);
        // When both generations find nothing the facade ends with SearchFailed, not NoDeviceFound.
        // Otherwise the outcome of the last generation tried stays: NoDeviceFound then
        // NoMeasurements gives NoMeasurements.
        EXPECT_EQ(reader.searchOutcome, c.message ? SearchFailed : (c.secondTried ? c.second : c.first));
    }
}

TEST(DeviceSelectionTest, ClosureAfterTheWindowHasGoneDoesNothing) {
    FakeFirstGeneration first;
    ManualDispatcher dispatcher;
    TIbiDeviceReader reader({&first, nullptr, nullptr, &dispatcher});
    RecordingView view;
    {
        reading::DeviceSelection selection(view, reader, dispatcher);
        selection.start();
        dispatcher.pump();
    }
    // The search still answers after the selection is destroyed. The view outlives the selection,
    // so a closure that went on to close the window would be counted.
    first.finishSearch();
    dispatcher.pump();
    EXPECT_EQ(view.closes, 0);
}

} // namespace
