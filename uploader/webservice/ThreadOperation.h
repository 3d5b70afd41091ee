#pragma once

#include "platform/vcl/Thread.h"
#include "webservice/ServiceFailure.h"

class WSApi;

// A worker thread that runs one service operation: up to 3 attempts in a row without pause; the
// first success ends it as done (2), three failures or an exception as failed (3). Results are
// written into the caller's objects before the final state is stored. A terminate request (the
// front's teardown) or the program's end request stops further attempts.
class ThreadOperation : public vcl::Thread {
public:
    static constexpr int maxAttempts = 3;

    explicit ThreadOperation(WSApi& api) : vcl::Thread(AtProgramEnd::StopAndLeave), api_(api) {}

    // 0 idle, 1 running, 2 done, 3 failed.
    int status() const { return state(); }
    // Why the last attempt failed; read once the status is failed.
    const ServiceFailure& failure() const { return failure_; }

protected:
    void Execute() final;
    // One attempt; true when it succeeded.
    virtual bool operation() = 0;

    // For operations that create data on the server: after a failed attempt whose request
    // reached the network, the server may have acted on it, so no further attempt is made.
    void allowRetryOnlyIfUnsent();

    WSApi& api_;

private:
    bool retryAllowed_ = true;
    ServiceFailure failure_;
};
