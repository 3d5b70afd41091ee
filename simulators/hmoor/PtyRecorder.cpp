/*
 * Plays the recorder's side of a serial line on a pseudo-terminal. A thread started by the
 * constructor reads the master end, and handleByte builds commands from the bytes, stores each
 * finished one, tells waiters and the listener, and has reply write the marker and the model's
 * answer. Reading goes on once that reply is out or given up. mutex_ guards the state, faults,
 * commands and listener shared with callers' threads, and is not held while sending. The thread's
 * polls also watch stopFd_, through which the destructor ends it.
 */
#include "simulators/hmoor/PtyRecorder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace hmoorsim {

namespace {

constexpr std::uint8_t kLeadByte = 0x88;
constexpr const char* kSyncMarker = "<ABBA>";
// 460800 baud at 10 bits a byte, handed over once a millisecond as a USB serial bridge does.
constexpr double kLinkBytesPerMs = 46.08;
constexpr double kBridgeTickMs = 1.0;

// Steady clock, so gaps and deadlines are not disturbed when the system time is set.
double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Reads errno, so it has to be called straight after the call that failed.
[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

} // namespace

PtyRecorder::PtyRecorder(RecorderState state) : state_(std::move(state)) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0)
        fail("posix_openpt");
    if (grantpt(master_) != 0 || unlockpt(master_) != 0)
        fail("unlocking the pseudo-terminal");
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0)
        fail("ptsname_r");
    portPath_ = name;
    // Raw from the start, so nothing is echoed or translated before the driver configures it;
    // the recorder keeps this end open so the terminal outlives the driver's opens and closes.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0)
        fail("opening the terminal end");
    termios settings{};
    tcgetattr(slave_, &settings);
    cfmakeraw(&settings);
    tcsetattr(slave_, TCSANOW, &settings);
    // Non-blocking, so that a full terminal makes write return and writeAll can wait for room and
    // for the stop signal together.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    stopFd_ = eventfd(0, EFD_CLOEXEC);
    if (stopFd_ < 0)
        fail("eventfd");
    // Started last, since the thread uses the descriptors set up above.
    thread_ = std::thread([this] { run(); });
}

PtyRecorder::~PtyRecorder() {
    // The eventfd is not read anywhere, so after this one write it stays readable and ends each
    // later poll too, not just the one in progress.
    const std::uint64_t one = 1;
    (void)!::write(stopFd_, &one, sizeof one);
    // The descriptors may be closed only after this, as the thread uses them until it returns.
    thread_.join();
    ::close(stopFd_);
    ::close(slave_);
    ::close(master_);
}

void PtyRecorder::setFaults(const Faults& faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
}

RecorderState PtyRecorder::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void PtyRecorder::setState(const RecorderState& state) {
    std::lock_guard lock(mutex_);
    state_ = state;
}

std::vector<ReceivedCommand> PtyRecorder::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

std::vector<std::string> PtyRecorder::commandTexts() const {
    std::vector<std::string> texts;
    // Takes no lock here: commands() locks and returns a copy, and locking the mutex a second time
    // on one thread is not allowed.
    for (const ReceivedCommand& command : commands())
        texts.push_back(command.text);
    return texts;
}

void PtyRecorder::clearCommands() {
    std::lock_guard lock(mutex_);
    commands_.clear();
}

bool PtyRecorder::waitForCommands(std::size_t count, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    // Commands already stored count, so one that came before this call is not missed;
    // clearCommands starts the count again. A command is stored before its reply goes out, so the
    // reply may still be on its way on return.
    return commandArrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [&] { return commands_.size() >= count; });
}

void PtyRecorder::onCommand(std::function<void(const ReceivedCommand&)> listener) {
    std::lock_guard lock(mutex_);
    // Replaces the listener set before; a command being handled at this moment may still go to the
    // old one.
    listener_ = std::move(listener);
}

void PtyRecorder::run() {
    pollfd watched[2] = {{master_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    for (;;) {
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (watched[1].revents != 0)
            return;
        std::uint8_t bytes[256];
        const ssize_t count = ::read(master_, bytes, sizeof bytes);
        if (count <= 0)
            continue;
        // Bytes from one read share this time, so the gaps between them are recorded as 0.
        const double at = nowMs();
        for (ssize_t i = 0; i < count; ++i)
            handleByte(bytes[i], at);
    }
}

void PtyRecorder::handleByte(std::uint8_t byte, double atMs) {
    // A lead byte starts afresh at any point and discards an unfinished command. With 0x88 at 0 ms
    // and C, G, 1 and CR at 5, 10, 15 and 20, the text is "CG1" and the gaps are 5, 5, 5, 5.
    if (byte == kLeadByte) {
        pending_ = ReceivedCommand{};
        pending_.leadByte = true;
        collecting_ = true;
        lastByteMs_ = atMs;
        return;
    }
    // The first byte of a command without a lead byte has no predecessor, so it gets no gap.
    if (collecting_)
        pending_.gapsMs.push_back(atMs - lastByteMs_);
    collecting_ = true;
    lastByteMs_ = atMs;
    if (byte != '\r') {
        pending_.text += static_cast<char>(byte);
        return;
    }
    const ReceivedCommand received = std::move(pending_);
    pending_ = ReceivedCommand{};
    collecting_ = false;
    std::function<void(const ReceivedCommand&)> listener;
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(received);
        // Copied so that it can be called without the lock; it may then use state() or setFaults()
        // itself. The reply waits until it returns.
        listener = listener_;
    }
    commandArrived_.notify_all();
    if (listener)
        listener(received);
    reply(received.text);
}

void PtyRecorder::reply(const std::string& command) {
    Faults faults;
    std::optional<std::string> payload;
    {
        // The faults are copied and the answer is made under one lock, since answer may change
        // state_. A setFaults during a long reply takes effect from the next command.
        std::lock_guard lock(mutex_);
        faults = faults_;
        payload = answer(state_, faults_, command);
    }
    // No answer means that not even the marker is sent.
    if (!payload)
        return;

    const bool paced = faults.pacedAtLinkRate;
    if (!pauseUntil(nowMs() + faults.markerDelayMs) ||
        !sendAll(faults.noise.data(), faults.noise.size(), paced) ||
        !sendAll(kSyncMarker, std::strlen(kSyncMarker), paced))
        return;
    if (faults.replyDelayMs > 0 && (!waitUntilTaken() || !pauseUntil(nowMs() + faults.replyDelayMs)))
        return;
    // One byte, a pause, the next byte, a pause, ... then the rest at once.
    std::size_t sent = 0;
    // With bodyPauses 2 and the payload "1:A\r\n>", the bytes 1 and : go out singly and the other
    // four together. If the payload runs out first, the final send has size 0 and writes nothing.
    for (int pause = 0; pause < faults.bodyPauses && sent < payload->size(); ++pause) {
        if (!sendAll(payload->data() + sent, 1, paced))
            return;
        ++sent;
        if (!waitUntilTaken() || !pauseUntil(nowMs() + faults.pauseMs))
            return;
    }
    sendAll(payload->data() + sent, payload->size() - sent, paced);
}

// Paced: every tick, the bytes the link has carried since the start go out together.
bool PtyRecorder::sendAll(const char* data, std::size_t size, bool paced) {
    if (!paced)
        return writeAll(data, size);
    const double start = nowMs();
    std::size_t sent = 0;
    while (sent < size) {
        // The extra 1 sends the first byte at once. For 100 bytes the totals due are 1 at 0 ms, 47
        // at 1 ms, 93 at 2 ms and 100 at 3 ms. Counting from the start lets a late wake-up catch
        // up.
        const auto carried = static_cast<std::size_t>((nowMs() - start) * kLinkBytesPerMs) + 1;
        const std::size_t due = std::min(size, carried);
        if (due > sent) {
            if (!writeAll(data + sent, due - sent))
                return false;
            sent = due;
        }
        if (sent < size && !pauseUntil(nowMs() + kBridgeTickMs))
            return false;
    }
    return true;
}

bool PtyRecorder::writeAll(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(master_, data, size);
        if (written > 0) {
            data += written;
            size -= static_cast<std::size_t>(written);
            continue;
        }
        // A full terminal or an interruption is retried after the poll below; other errors give
        // the reply up.
        if (written < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        pollfd watched[2] = {{master_, POLLOUT, 0}, {stopFd_, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0 && errno != EINTR)
            return false;
        if (watched[1].revents != 0)
            return false;
    }
    return true;
}

// Waits until the driver has read every byte sent so far, so that the delays that follow are
// measured from the moment the driver holds those bytes; false when stopping. The terminal's
// input count lags a write by the kernel's buffer hand-over, hence the short settling pause.
bool PtyRecorder::waitUntilTaken() {
    if (!pauseUntil(nowMs() + 1.0))
        return false;
    for (;;) {
        int waiting = 0;
        // The count is taken at the driver's end of the terminal. If it cannot be read, the bytes
        // are treated as taken, so the reply goes on.
        if (ioctl(slave_, FIONREAD, &waiting) != 0 || waiting == 0)
            return true;
        if (!pauseUntil(nowMs() + 0.2))
            return false;
    }
}

// Waits until the monotonic deadline, precisely (ppoll takes nanoseconds); false when stopping.
bool PtyRecorder::pauseUntil(double deadlineMs) {
    for (;;) {
        // Worked out again on each pass, so a signal or an early wake-up does not shorten the
        // pause.
        const double remaining = deadlineMs - nowMs();
        if (remaining <= 0)
            return true;
        timespec timeout{};
        timeout.tv_sec = static_cast<time_t>(remaining / 1000);
        // The part below a second: 1500.5 ms becomes 1 s and 500500000 ns.
        timeout.tv_nsec = static_cast<long>(std::fmod(remaining, 1000.0) * 1e6);
        pollfd stop{stopFd_, POLLIN, 0};
        if (::ppoll(&stop, 1, &timeout, nullptr) > 0)
            return false;
    }
}

} // namespace hmoorsim
