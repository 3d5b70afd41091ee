#pragma once

#include <functional>

// Reading recorders: runs follow-up calls on the user-interface thread after the handler that
// asked for them has returned, so a closure never runs inside the call that fired it.
namespace reading {

class UiDispatcher {
public:
    virtual ~UiDispatcher() = default;
    virtual void post(std::function<void()> call, int delayMs = 0) = 0;
};

// The program's dispatcher: the application's event loop.
UiDispatcher& uiThreadDispatcher();

} // namespace reading
