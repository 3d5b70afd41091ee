/*
 * Polls on the calling thread: both waits repeat one short round of event handling and sleep until
 * the condition or the steady clock ends them.
 */
#include "testsupport/Waiting.h"

#include <QCoreApplication>
#include <thread>

namespace testsupport {
namespace {

void oneRound() {
    if (QCoreApplication::instance()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // As a return to the event loop would, so objects deleted later go now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

} // namespace

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        // The condition gets a last look after the deadline, as it may have come true since the
        // check above.
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        oneRound();
    }
    return true;
}

void waitFor(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end)
        oneRound();
}

} // namespace testsupport
