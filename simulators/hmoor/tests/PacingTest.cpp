// The recorder's link-rate mode: a reply takes at least as long as 460800 baud needs for it.
#include "simulators/hmoor/PtyRecorder.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace hmoorsim {
namespace {

using Clock = std::chrono::steady_clock;

class Terminal {
public:
    explicit Terminal(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        termios settings{};
        tcgetattr(fd_, &settings);
        cfmakeraw(&settings);
        tcsetattr(fd_, TCSANOW, &settings);
    }
    ~Terminal() { ::close(fd_); }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool send(const std::string& text) {
        return ::write(fd_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    // Bytes that arrive until `expected` have come or `quietMs` pass without any; `last` is when
    // the last of them came.
    std::size_t receive(std::size_t expected, int quietMs, Clock::time_point& last) {
        std::size_t total = 0;
        char chunk[4096];
        pollfd readable{fd_, POLLIN, 0};
        while (total < expected && ::poll(&readable, 1, quietMs) > 0) {
            const ssize_t count = ::read(fd_, chunk, sizeof chunk);
            if (count <= 0)
                break;
            last = Clock::now();
            total += static_cast<std::size_t>(count);
        }
        return total;
    }

private:
    int fd_;
};

TEST(Pacing, RepliesTakeTheirLinkTime) {
    RecorderState state;
    Measurement measurement;
    measurement.data.assign(23040, 0x55); // half a second at 46080 bytes a second
    state.measurements.push_back(measurement);
    PtyRecorder recorder(state);
    Faults faults;
    faults.pacedAtLinkRate = true;
    recorder.setFaults(faults);

    Terminal terminal(recorder.portPath());
    const Clock::time_point sent = Clock::now();
    ASSERT_TRUE(terminal.send("\x88"
                              "CGD001\r"));
    Clock::time_point last = sent;
    const std::size_t reply = 6 + 11 + 23040 + 3; // marker, header, data, end
    EXPECT_EQ(terminal.receive(reply, 30000, last), reply);
    // Timed from the request, which a loaded machine can only make slower; timed from the first
    // byte read, a reader that wakes late would see a reply shorter than the link's time.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(last - sent).count(), 490);
}

} // namespace
} // namespace hmoorsim
