#pragma once

#include "Recorder.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace hw2sim {

// USB ids the driver looks for.
inline constexpr uint16_t kRecorderVendorId = 0x2f4d;
inline constexpr uint16_t kRecorderProductId = 0x0004;

// Simulated recorders served on a Unix socket; the driver reaches them when the environment
// variable HW2_SIMULATOR_SOCKET names that socket. Like USB, one connection at a time may
// hold a recorder open.
class Simulator {
public:
    Simulator() = default;
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Plugs in a recorder; the driver sees its instance id, lower-cased and cut to 12
    // characters, as the serial.
    std::shared_ptr<Recorder> addRecorder(const std::string& instanceId);
    // Unplugs it.
    void removeRecorder(const std::string& instanceId);
    // A device that is not a recorder (other ids), listed but never opened.
    void addForeignDevice(uint16_t vendorId, uint16_t productId, const std::string& instanceId);
    std::shared_ptr<Recorder> recorder(const std::string& instanceId) const;
    std::vector<std::shared_ptr<Recorder>> recorders() const;

    // Serves on a new socket at `socketPath` until stop(); false when it cannot listen.
    bool start(const std::string& socketPath);
    // Serves on 127.0.0.1 at `port` (0: a free one) until stop(), for drivers that have no
    // Unix sockets (the Windows build under Wine); false when it cannot listen.
    bool startLoopbackTcp(uint16_t port);
    void stop();
    const std::string& socketPath() const { return socketPath_; }
    uint16_t tcpPort() const { return tcpPort_; }

private:
    struct Foreign {
        uint16_t vendorId;
        uint16_t productId;
        std::string instanceId;
    };

    bool serveOn(int listenFd);
    void acceptLoop();
    void serve(int fd);
    void reapFinished();
    std::vector<uint8_t> deviceList() const;
    std::shared_ptr<Recorder> claim(const std::string& instanceId, uint8_t& status);
    void release(const std::string& instanceId);

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Recorder>> recorders_;
    std::vector<Foreign> foreign_;
    std::set<std::string> claimed_;
    std::condition_variable released_;

    std::string socketPath_;
    uint16_t tcpPort_ = 0;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    std::thread acceptThread_;
    std::mutex connectionsMutex_;
    std::map<int, std::thread> connections_;
    std::vector<std::thread> finished_;
};

} // namespace hw2sim
