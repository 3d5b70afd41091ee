/*
 * Serves simulated recorders over a Unix or loopback TCP socket, so that a driver can list, open
 * and write to them through framed messages. One thread accepts connections, and each connection
 * gets a thread of its own, which holds at most one recorder, passes written packets to it and
 * sends its answers back. mutex_ guards the devices and claims, connectionsMutex_ the connection
 * threads. A connection thread that ends by itself leaves its handle for the accept thread or
 * stop() to join, and stop() shuts things down in a fixed order.
 */
#include "Simulator.h"

#include "HW2Driver/src/SimulatorLink.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace hw2sim {

namespace link = hw2::link;

namespace {

// A stream socket may take only part of the bytes, so the loop goes on from the first unsent one.
// MSG_NOSIGNAL turns a vanished peer into a false return instead of a SIGPIPE, which by default
// ends the process.
bool sendAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Appends the answer's packets to `out` and sends them, a streamed answer in pieces as it is made.
bool sendAnswer(int fd, const Answer& answer, std::vector<uint8_t>& out) {
    constexpr size_t kPieceBytes = 64 * 1024;
    for (const auto& packet : answer.packets) {
        link::appendFrame(out, link::kPacket, packet.data(), packet.size());
    }
    if (answer.stream) {
        std::vector<uint8_t> packet;
        while (answer.stream(packet)) {
            link::appendFrame(out, link::kPacket, packet.data(), packet.size());
            // Sending at 64 KiB keeps a long stream from piling up in memory; the rest below that
            // size goes out after the loop.
            if (out.size() >= kPieceBytes) {
                if (!sendAll(fd, out)) {
                    return false;
                }
                out.clear();
            }
        }
    }
    return out.empty() || sendAll(fd, out);
}

} // namespace

Simulator::~Simulator() {
    stop();
}

// The caller and the server share the recorder, so later changes through the returned pointer show
// in what the driver gets.
std::shared_ptr<Recorder> Simulator::addRecorder(const std::string& instanceId) {
    auto recorder = std::make_shared<Recorder>(instanceId);
    std::lock_guard lock(mutex_);
    recorders_.push_back(recorder);
    return recorder;
}

// A connection that already holds the recorder has its own shared pointer and is served until it
// closes; new lists and opens no longer find it.
void Simulator::removeRecorder(const std::string& instanceId) {
    std::lock_guard lock(mutex_);
    std::erase_if(recorders_, [&](const auto& r) { return r->instanceId() == instanceId; });
}

void Simulator::addForeignDevice(uint16_t vendorId, uint16_t productId, const std::string& instanceId) {
    std::lock_guard lock(mutex_);
    foreign_.push_back({vendorId, productId, instanceId});
}

std::shared_ptr<Recorder> Simulator::recorder(const std::string& instanceId) const {
    std::lock_guard lock(mutex_);
    for (const auto& r : recorders_) {
        if (r->instanceId() == instanceId) {
            return r;
        }
    }
    return nullptr;
}

std::vector<std::shared_ptr<Recorder>> Simulator::recorders() const {
    std::lock_guard lock(mutex_);
    return recorders_;
}

std::vector<uint8_t> Simulator::deviceList() const {
    std::lock_guard lock(mutex_);
    std::vector<link::ListedDevice> devices;
    // Foreign devices first, so a filter that fails to skip them shifts every position.
    for (const auto& f : foreign_) {
        devices.push_back({f.vendorId, f.productId, f.instanceId});
    }
    for (const auto& r : recorders_) {
        devices.push_back({kRecorderVendorId, kRecorderProductId, r->instanceId()});
    }
    return link::encodeDeviceList(devices);
}

// Marks the recorder as held and returns it, or returns null with the reason in `status`. The wait
// gives up mutex_ meanwhile, so release() can get in; an id that is not held passes at once.
std::shared_ptr<Recorder> Simulator::claim(const std::string& instanceId, uint8_t& status) {
    std::unique_lock lock(mutex_);
    // A connection that the driver has just closed may not be released here yet: wait a
    // moment for it, as a USB claim is free the moment its holder lets go.
    released_.wait_for(lock, std::chrono::seconds(2), [&] { return claimed_.count(instanceId) == 0; });
    for (const auto& r : recorders_) {
        if (r->instanceId() != instanceId) {
            continue;
        }
        // The wait may have run out with the recorder still held, so the claim is checked again.
        if (claimed_.count(instanceId) || r->faults().refuseOpen) {
            status = link::kBusy;
            return nullptr;
        }
        claimed_.insert(instanceId);
        status = link::kOpened;
        return r;
    }
    status = link::kNoDevice;
    return nullptr;
}

// Wakes every waiter because they may be waiting for different ids; waking just one could pick the
// wrong one.
void Simulator::release(const std::string& instanceId) {
    {
        std::lock_guard lock(mutex_);
        claimed_.erase(instanceId);
    }
    released_.notify_all();
}

bool Simulator::start(const std::string& socketPath) {
    sockaddr_un address{};
    // The path needs room for its terminating zero: with a 108-byte sun_path, 107 characters are
    // the most that fit.
    if (listenFd_ >= 0 || socketPath.size() >= sizeof address.sun_path) {
        return false;
    }
    address.sun_family = AF_UNIX;
    // The copy includes the terminating zero. A file left at this path would make bind fail, so it
    // is removed first.
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ::unlink(socketPath.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The path is stored only after a successful bind: serveOn() takes an empty one as failure,
    // and stop() deletes the file it names.
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        socketPath_ = socketPath;
    }
    return serveOn(fd);
}

bool Simulator::startLoopbackTcp(uint16_t port) {
    if (listenFd_ >= 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // With port 0 the system picks a port at bind, so the real number is read back from the
    // socket.
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        tcpPort_ = ntohs(address.sin_port);
    }
    return serveOn(fd);
}

// Takes a socket bound by one of the starts (none bound: socket path and port both unset).
bool Simulator::serveOn(int listenFd) {
    listenFd_ = listenFd;
    // A failure at any step goes through stop(), which releases just the parts that were set up,
    // so a later start begins afresh.
    if (listenFd_ < 0 || (socketPath_.empty() && tcpPort_ == 0) || ::listen(listenFd_, 64) != 0 ||
        ::pipe2(wakeFds_, O_CLOEXEC) != 0) {
        stop();
        return false;
    }
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return true;
}

// The order matters: once the accept thread is joined no connection can be added, so the shutdown
// reaches all that remain. A repeated call, such as the destructor's, finds everything reset and
// does nothing more.
void Simulator::stop() {
    if (wakeFds_[1] >= 0) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFds_[1], &wake, 1);
    }
    if (acceptThread_.joinable()) {
        acceptThread_.join();
    }
    std::map<int, std::thread> connections;
    {
        std::lock_guard lock(connectionsMutex_);
        // Shutting down makes a blocked recv return, which lets the thread leave its loop. The
        // descriptor is still open here, as serve() closes it under this same mutex.
        for (auto& [fd, thread] : connections_) {
            ::shutdown(fd, SHUT_RDWR);
        }
        connections.swap(connections_);
    }
    // Joined without the lock, since each thread needs connectionsMutex_ to finish and would
    // otherwise deadlock with this one.
    for (auto& [fd, thread] : connections) {
        thread.join();
    }
    reapFinished();
    for (int* fd : {&listenFd_, &wakeFds_[0], &wakeFds_[1]}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
    if (!socketPath_.empty()) {
        ::unlink(socketPath_.c_str());
        socketPath_.clear();
    }
    tcpPort_ = 0;
}

// Joins threads that have left their handles in finished_. The swap keeps the lock short, so the
// joins do not hold up other connections.
void Simulator::reapFinished() {
    std::vector<std::thread> finished;
    {
        std::lock_guard lock(connectionsMutex_);
        finished.swap(finished_);
    }
    for (auto& thread : finished) {
        thread.join();
    }
}

void Simulator::acceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
            return;
        }
        // The byte stop() writes to the pipe ends the endless poll.
        if (fds[1].revents) {
            return;
        }
        if (!(fds[0].revents & POLLIN)) {
            continue;
        }
        reapFinished();
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // Held while the thread starts, so a connection that ends at once cannot look for its
        // entry before it is there.
        std::lock_guard lock(connectionsMutex_);
        connections_.emplace(fd, std::thread([this, fd] { serve(fd); }));
    }
}

void Simulator::serve(int fd) {
    link::FrameReader reader;
    std::shared_ptr<Recorder> opened;
    bool open = true;
    while (open) {
        uint8_t chunk[4096];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        reader.feed(chunk, static_cast<size_t>(n));
        // One read may bring several frames or part of one, so complete frames are drained before
        // reading again. An open while one is held, or a write before an open, gets no reply.
        while (auto frame = reader.next()) {
            std::vector<uint8_t> out;
            if (frame->kind == link::kList) {
                const auto list = deviceList();
                link::appendFrame(out, link::kList, list.data(), list.size());
            } else if (frame->kind == link::kOpen && !opened) {
                uint8_t status = link::kNoDevice;
                opened = claim(std::string(frame->payload.begin(), frame->payload.end()), status);
                if (opened) {
                    opened->beginSession();
                }
                link::appendFrame(out, link::kOpen, &status, 1);
            } else if (frame->kind == link::kWrite && opened) {
                const Answer answer = opened->handle(frame->payload.data(), frame->payload.size());
                open = sendAnswer(fd, answer, out) && !answer.disconnect;
                // sendAnswer() may leave sent bytes in the buffer; without this they would go out
                // a second time below.
                out.clear();
            }
            if (!out.empty() && !sendAll(fd, out)) {
                open = false;
            }
            if (!open) {
                break;
            }
        }
    }
    if (opened) {
        release(opened->instanceId());
    }
    std::lock_guard lock(connectionsMutex_);
    auto self = connections_.find(fd);
    // No entry means stop() has taken the handle and joins it. Otherwise the thread, which cannot
    // join itself, passes its handle on. Closing under the lock keeps the descriptor number from
    // being reused while the map still lists it.
    if (self != connections_.end()) {
        finished_.push_back(std::move(self->second));
        connections_.erase(self);
    }
    ::close(fd);
}

} // namespace hw2sim
