/*
 * Provides the real, thread-blocking wait behind the Sleeper interface as one shared object,
 * created on first use.
 */
#include "recorders/Sleeper.h"

#include <chrono>
#include <thread>

namespace {

class SystemSleeper final : public Sleeper {
public:
    void sleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

} // namespace

Sleeper& systemSleeper() {
    static SystemSleeper sleeper;
    return sleeper;
}
