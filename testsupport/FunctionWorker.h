/*
 * Runs a caller's function as the body of a vcl::Thread, handing it the worker itself.
 */
#pragma once

#include "platform/vcl/Thread.h"

#include <functional>
#include <utility>

namespace testsupport {

// A worker running a given body.
class FunctionWorker : public vcl::Thread {
public:
    explicit FunctionWorker(std::function<void(FunctionWorker&)> body,
                            AtProgramEnd atProgramEnd = AtProgramEnd::WaitForRun)
        : vcl::Thread(atProgramEnd), body_(std::move(body)) {}
    // The wait belongs here because body_ is destroyed before the base destructor starts, while a
    // run may still be using it.
    ~FunctionWorker() override { waitFor(); }
    using vcl::Thread::setState;
    using vcl::Thread::terminated;

protected:
    void Execute() override { body_(*this); }

private:
    std::function<void(FunctionWorker&)> body_;
};

} // namespace testsupport
