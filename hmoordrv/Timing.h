#pragma once

#include <cstdint>

namespace hmoor {

// The driver's clock and sleeper; tests replace it to record or shorten the protocol's waits.
class Timing {
public:
    virtual ~Timing() = default;
    virtual std::int64_t nowMs() = 0;
    virtual void sleepMs(int ms) = 0;
    // The wait after an empty read before the recorder counts as silent: a time-out, not a pace.
    virtual void awaitReplyMs(int ms) { sleepMs(ms); }
    // How long a reply's first byte may take, given the protocol's window.
    virtual int replyWindowMs(int ms) { return ms; }
};

// Monotonic clock and real sleeps; waitScale (0 to 1) shortens every sleep but the waits for a
// reply, so that a simulated recorder on a loaded machine has the time a real one has.
// replyPatience (1 to 100) multiplies the waits for a reply, for a simulated recorder that shares
// a busy machine's processors.
class SystemTiming final : public Timing {
public:
    explicit SystemTiming(double waitScale = 1.0, int replyPatience = 1);
    std::int64_t nowMs() override;
    void sleepMs(int ms) override;
    void awaitReplyMs(int ms) override;
    int replyWindowMs(int ms) override;

private:
    double waitScale_;
    int replyPatience_;
};

// Reads a wait scale from text; anything but a number from 0 to 1 gives 1.
double parseWaitScale(const char* text);
// Reads a reply patience from text; anything but a whole number from 1 to 100 gives 1.
int parseReplyPatience(const char* text);

} // namespace hmoor
