/*
 * Queues a stored event on the user-interface thread and deletes itself afterwards.
 */
#include "webservice/TDelayedEvent.h"

#include "platform/vcl/UiThread.h"

#include <memory>

TDelayedEvent::TDelayedEvent(bool createSuspended) {
    if (!createSuspended)
        start();
}

void TDelayedEvent::start() {
    vcl::postToUiThread(
        [this] {
            // Frees the object even when the event throws.
            const std::unique_ptr<TDelayedEvent> self(this);
            callEvent();
        },
        nullptr, delay);
}

void TDelayedEvent::callEvent() {
    if (OnEvent)
        OnEvent(this);
}
