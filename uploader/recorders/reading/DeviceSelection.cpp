/*
 * Chains the two recorder searches as callbacks on the reader: start posts the first search, and a
 * miss there puts the second step in OnSearchComplete and searches again. Both ends of the chain
 * close the window, with deviceGeneration left as the result.
 */
#include "recorders/reading/DeviceSelection.h"

#include "recorders/reading/TIbiDeviceReader.h"
#include "recorders/reading/UiDispatcher.h"

namespace reading {

DeviceSelection::DeviceSelection(View& view, TIbiDeviceReader& reader, UiDispatcher& dispatcher)
    : view_(view), reader_(reader), dispatcher_(dispatcher), self_(std::make_shared<DeviceSelection*>(this)) {
}

std::function<void()> DeviceSelection::later(void (DeviceSelection::*step)()) {
    // Capturing the weak reference rather than this lets the lock come back empty once self_ is
    // destroyed.
    std::weak_ptr<DeviceSelection*> self = self_;
    return [self, step] {
        if (const auto selection = self.lock())
            ((*selection)->*step)();
    };
}

void DeviceSelection::start() {
    dispatcher_.post(later(&DeviceSelection::startFirstSearch), searchDelayMs);
}

void DeviceSelection::startFirstSearch() {
    deviceGeneration = 1;
    reader_.OnSearchComplete = later(&DeviceSelection::onFirstSearchComplete);
    reader_.findHavelmoorDevice();
}

void DeviceSelection::onFirstSearchComplete() {
    // A failed search ends the chain here too, with deviceGeneration still 1; NoDeviceFound alone
    // leads on to the second search.
    if (reader_.searchOutcome != NoDeviceFound) {
        view_.closeWindow();
        return;
    }
    deviceGeneration = 2;
    reader_.OnSearchComplete = later(&DeviceSelection::onSecondSearchComplete);
    reader_.findNewHavelmoorDevice();
}

void DeviceSelection::onSecondSearchComplete() {
    if (reader_.searchOutcome == NoDeviceFound) {
        view_.showNoDeviceMessage();
        deviceGeneration = 0;
        reader_.reset();
    }
    view_.closeWindow();
}

} // namespace reading
