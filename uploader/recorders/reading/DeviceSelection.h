#pragma once

#include <functional>
#include <memory>

class TIbiDeviceReader;

namespace reading {
class UiDispatcher;

// Reading recorders: the recorder search behind the device search window. A second after the
// window shows, the facade looks for a first-generation recorder; only when none answers does it
// look for HW2 recorders. The window closes with the generation found (0 for none, after telling
// the user).
class DeviceSelection {
public:
    static constexpr int searchDelayMs = 1000;

    class View {
    public:
        virtual ~View() = default;
        virtual void showNoDeviceMessage() = 0;
        virtual void closeWindow() = 0;
    };

    DeviceSelection(View& view, TIbiDeviceReader& reader, UiDispatcher& dispatcher);

    // The window was shown: the search starts after the delay.
    void start();
    void startFirstSearch();
    void onFirstSearchComplete();
    void onSecondSearchComplete();

    // 1 or 2 while that generation's search runs and when it found a recorder; 0 when neither did.
    int deviceGeneration = 0;

private:
    // A closure that calls the member later, when this object still exists.
    std::function<void()> later(void (DeviceSelection::*step)());

    View& view_;
    TIbiDeviceReader& reader_;
    UiDispatcher& dispatcher_;
    // Lets a closure that runs after this object has gone do nothing.
    std::shared_ptr<DeviceSelection*> self_;
};

} // namespace reading
