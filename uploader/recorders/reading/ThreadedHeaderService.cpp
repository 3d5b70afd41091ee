/*
 * Fetches a user's measurement headers through the threaded web service front and passes the
 * answer to one of two continuations. One accessor wraps the program's global front and keeps that
 * service for good, the other wraps a front the caller supplies.
 */
#include "recorders/reading/HeaderService.h"
#include "webservice/FrontStart.h"
#include "webservice/ThreadedWSApi.h"

namespace reading {
namespace {

class ThreadedHeaderService : public HeaderService {
public:
    explicit ThreadedHeaderService(ThreadedWSApi& front) : front_(front) {}

    bool getMeasurementHeaders(std::int64_t userId, std::vector<RriHeader*>* headers, Continuation onSuccess,
                               Continuation onFailure) override {
        return startWithContinuations(
            front_, [&] { return front_.getMeasurementHeaders(userId, nullptr, false, headers); },
            std::move(onSuccess), std::move(onFailure));
    }

private:
    // Held by reference only, so the front has to outlive this service.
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
