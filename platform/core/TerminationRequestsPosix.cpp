/*
 * Carries a signal from its handler to the user-interface thread: the handler writes the signal's
 * number into a pipe, the socket notifier wakes in the event loop, and received() runs the action
 * with that number. The pipe is global because a signal handler receives no context of its own.
 */
#include "platform/core/TerminationRequests.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void writeSignalByte(int signal) {
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

void setHandler(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : handledSignals)
        ::sigaction(signal, &action, nullptr);
}

} // namespace

struct TerminationRequests::Watch {
    explicit Watch(std::function<void(int)> action) : action_(std::move(action)) {
        // Both ends are non-blocking: the handler must not wait on a full pipe, and the read loop
        // in received() ends only when an empty pipe returns at once.
        if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            qWarning("No pipe for the termination signals; they keep their default handling.");
            return;
        }
        notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { received(); });
        setHandler(&writeSignalByte);
    }

    ~Watch() {
        if (!notifier_)
            return;
        // Default handling returns before the pipe closes, so no handler writes to a closed
        // descriptor.
        setHandler(SIG_DFL);
        notifier_.reset();
        ::close(signalPipe[0]);
        ::close(signalPipe[1]);
        signalPipe[0] = signalPipe[1] = -1;
    }

    void received() {
        char signal = 0;
        while (::read(signalPipe[0], &signal, 1) == 1)
            if (action_)
                action_(signal);
    }

    std::function<void(int)> action_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// The process outlives every request here, so the rest of the end follows the event loops.
TerminationRequests::TerminationRequests(Actions actions)
    : watch_(std::make_unique<Watch>(std::move(actions.request))) {}

TerminationRequests::~TerminationRequests() = default;
