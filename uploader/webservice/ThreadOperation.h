#pragma once

#include "platform/vcl/Thread.h"
#include "webservice/CallerAccess.h"
#include "webservice/ServiceFailure.h"
#include "webservice/WSApi.h"

#include <memory>

// A worker thread that runs one service operation: up to 3 attempts in a row without pause; the
// first success ends it as done (2), three failures or an exception as failed (3). Results are
// written into the caller's objects before the final state is stored. A terminate request (the
// front's teardown) or the program's end request stops further attempts.
//
// The worker calls through its own handle on the facade, so its call never loses what it uses;
// once its caller has left (leaveCaller), it touches none of the caller's objects.
class ThreadOperation : public vcl::Thread {
public:
    static constexpr int maxAttempts = 3;

    explicit ThreadOperation(WSApi& api)
        : vcl::Thread(AtProgramEnd::StopAndLeave), facade_(api.share()), api_(*facade_) {}

    // 0 idle, 1 running, 2 done, 3 failed.
    int status() const { return state(); }
    // Why the last attempt failed; read once the status is failed.
    const ServiceFailure& failure() const { return failure_; }
    // The front's end: waits for a read or write of the caller's objects in progress; afterwards
    // the worker makes none and drops an answer that still arrives.
    void leaveCaller() { callerAccess_.close(); }

protected:
    void Execute() final;
    // One attempt; true when it succeeded.
    virtual bool operation() = 0;

    // For operations that create data on the server: after a failed attempt whose request
    // reached the network, the server may have acted on it, so no further attempt is made.
    void allowRetryOnlyIfUnsent();

private:
    const std::unique_ptr<WSApi> facade_;

protected:
    WSApi& api_;

private:
    CallerAccess callerAccess_;
    bool retryAllowed_ = true;
    ServiceFailure failure_;
};
