#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct RriHeader;
class ThreadedWSApi;

// Reading recorders: the service call that fetches what a person already has on the server.
namespace reading {

class HeaderService {
public:
    using Continuation = std::function<void()>;

    virtual ~HeaderService() = default;
    // Appends the person's measurement headers (edited ones left out) to headers on a worker and
    // then runs one continuation on the user-interface thread. False, with nothing started and no
    // continuation to come, while another service call runs. headers stays in use until then.
    virtual bool getMeasurementHeaders(std::int64_t userId, std::vector<RriHeader*>* headers,
                                       Continuation onSuccess, Continuation onFailure) = 0;
};

// Over the program's asynchronous service front.
HeaderService& threadedHeaderService();
// Over another front (a test's own).
std::unique_ptr<HeaderService> threadedHeaderService(ThreadedWSApi& front);

} // namespace reading
