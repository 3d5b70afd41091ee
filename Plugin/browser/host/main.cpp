// The browser's native messaging host for the plug-in: one process per page connection. It loads
// the plug-in library beside it, opens the page for the origin the extension names, and turns
// each page call into a member call and each answer into a message.
#include "Plugin/browser/host/CallIdScanner.h"
#include "Plugin/browser/host/HostSession.h"
#include "Plugin/browser/host/MessagePieces.h"
#include "Plugin/browser/host/NativeFrames.h"
#include "Plugin/browser/host/PluginModule.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

// The frame size of the pieces of an answer too large for one frame. The browser passes larger
// messages on far more slowly: a day's answer in frames of the full 1 MiB took several times as
// long to reach the page as in these.
constexpr std::size_t kPieceFrame = 256 * 1024;
// How long the library's workers may take to end once the page has gone. The browser kills a host
// that outlives its page by a moment, and a worker inside the driver may wait seconds for a
// recorder; past this the process ends without them, and the system releases the recorder.
constexpr std::chrono::milliseconds kWorkerGrace{1000};

bool sendMessage(const nlohmann::json& message) {
    const std::string text = message.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    if (text.size() <= nativehost::kMaxOutgoingFrame)
        return nativehost::writeFrame(STDOUT_FILENO, text);
    return nativehost::sendInPieces(text, kPieceFrame, [](const std::string& piece) {
        return nativehost::writeFrame(STDOUT_FILENO, piece);
    });
}

const char* frameProblem(nativehost::FrameStatus status) {
    return status == nativehost::FrameStatus::Oversized ? "the message is too large"
                                                        : "the message is cut short";
}

// Unloads the library, which waits for its workers; ends the process with `status` when that
// takes longer than kWorkerGrace.
int unloadWithinGrace(std::unique_ptr<nativehost::PluginModule> module, int status) {
    std::mutex mutex;
    std::condition_variable unloaded;
    bool done = false;
    std::thread unload([&] {
        module.reset();
        const std::lock_guard lock(mutex);
        done = true;
        unloaded.notify_all();
    });
    std::unique_lock lock(mutex);
    if (!unloaded.wait_for(lock, kWorkerGrace, [&] { return done; }))
        std::_Exit(status); // every frame is already written: nothing is buffered
    lock.unlock();
    unload.join();
    return status;
}

} // namespace

int main() {
    // A browser that closes the port closes our output too; that ends the session, not the process.
    std::signal(SIGPIPE, SIG_IGN);
    auto module = std::make_unique<nativehost::PluginModule>(nativehost::pluginLibraryBesideExecutable());
    if (!module->error().empty()) {
        std::cerr << "native host: " << module->error() << "\n";
        sendMessage(nativehost::refusal(nullptr));
        return 1;
    }
    bool outputOpen = true;
    auto session = std::make_unique<nativehost::HostSession>(*module->entryPoints(),
                                                             [&outputOpen](const nlohmann::json& message) {
                                                                 if (outputOpen)
                                                                     outputOpen = sendMessage(message);
                                                             });

    int status = 0;
    while (outputOpen) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {-1, POLLIN, 0}};
        if (auto* host = session->host())
            fds[1].fd = host->wakeFd();
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            status = 1;
            break;
        }
        if (fds[1].revents & POLLIN) {
            session->host()->drainWake();
            session->host()->runPendingCalls();
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const nativehost::IncomingFrame frame = nativehost::readFrame(STDIN_FILENO);
            if (frame.status == nativehost::FrameStatus::EndOfInput)
                break;
            if (frame.status == nativehost::FrameStatus::Oversized) {
                // Skipped, not kept: the call it carries is refused and the others go on.
                nativehost::CallIdScanner scanner;
                const bool whole = nativehost::skipFrameBody(
                    STDIN_FILENO, frame.length, [&scanner](std::string_view seen) { scanner.feed(seen); });
                session->refuseUnread(scanner.id(), frameProblem(frame.status));
                if (whole)
                    continue;
                status = 1;
                break;
            }
            if (frame.status != nativehost::FrameStatus::Frame) {
                // The stream cannot be followed past a frame that was not read whole.
                session->refuseUnread(std::nullopt, frameProblem(frame.status));
                status = 1;
                break;
            }
            if (session->handle(frame.text) == nativehost::MessageOutcome::EndSession) {
                status = 1;
                break;
            }
        }
    }
    session.reset();
    return unloadWithinGrace(std::move(module), status);
}
