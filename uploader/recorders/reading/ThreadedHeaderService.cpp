#include "recorders/reading/HeaderService.h"
#include "webservice/ThreadedWSApi.h"

namespace reading {
namespace {

class ThreadedHeaderService : public HeaderService {
public:
    explicit ThreadedHeaderService(ThreadedWSApi& front) : front_(front) {}

    bool getMeasurementHeaders(std::int64_t userId, std::vector<RriHeader*>* headers, Continuation onSuccess,
                               Continuation onFailure) override {
        // A refused start must not redirect the running call's continuations.
        if (front_.busy())
            return false;
        front_.onSuccess = [onSuccess = std::move(onSuccess)](QObject*) { onSuccess(); };
        front_.onFailure = [onFailure = std::move(onFailure)](QObject*) { onFailure(); };
        return front_.getMeasurementHeaders(userId, nullptr, false, headers);
    }

private:
    ThreadedWSApi& front_;
};

} // namespace

HeaderService& threadedHeaderService() {
    static ThreadedHeaderService service(ThreadedWSApi::global());
    return service;
}

std::unique_ptr<HeaderService> threadedHeaderService(ThreadedWSApi& front) {
    return std::make_unique<ThreadedHeaderService>(front);
}

} // namespace reading
