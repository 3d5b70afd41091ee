#pragma once

#include <chrono>
#include <functional>

namespace testsupport {

// Waits until the condition holds or the time-out passes and says whether it holds. The default
// time-out only ends a wait for something that hangs: a loaded machine takes far less. While it
// waits, the event loop of the application object runs (queued calls, timers, workers' calls
// onto the UI thread) when there is one; without one it only sleeps. The condition is checked
// between rounds on the calling thread.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(120));

// Runs the event loop (or sleeps) for the whole span, for checks that nothing more arrives.
void waitFor(std::chrono::milliseconds span);

} // namespace testsupport
