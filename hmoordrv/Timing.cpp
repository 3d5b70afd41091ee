/*
 * Provides the real clock and sleeps, plus the parsers for their two tuning values. Fixed waits
 * are multiplied by waitScale_ and reply waits by replyPatience_, so shortening the one leaves the
 * other alone.
 */
#include "hmoordrv/Timing.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace hmoor {

SystemTiming::SystemTiming(double waitScale, int replyPatience)
    : waitScale_(waitScale), replyPatience_(replyPatience) {}

std::int64_t SystemTiming::nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemTiming::sleepMs(int ms) {
    if (ms <= 0)
        return;
    // Microseconds keep short scaled waits from rounding to nothing: 1 ms at scale 0.25 sleeps 250
    // microseconds.
    std::this_thread::sleep_for(
        std::chrono::microseconds(static_cast<std::int64_t>(ms * 1000.0 * waitScale_)));
}

void SystemTiming::awaitReplyMs(int ms) {
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(replyWindowMs(ms)));
}

int SystemTiming::replyWindowMs(int ms) {
    return ms * replyPatience_;
}

double parseWaitScale(const char* text) {
    if (text == nullptr || *text == '\0')
        return 1.0;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // The negated range test also turns away NaN, for which both comparisons are false.
    if (*end != '\0' || !(value >= 0.0 && value <= 1.0))
        return 1.0;
    return value;
}

int parseReplyPatience(const char* text) {
    if (text == nullptr || *text == '\0')
        return 1;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Text that overflows long comes back as its limit and fails the range test.
    if (*end != '\0' || value < 1 || value > 100)
        return 1;
    return static_cast<int>(value);
}

} // namespace hmoor
