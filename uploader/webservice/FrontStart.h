#pragma once

#include "webservice/ThreadedWSApi.h"

#include <functional>
#include <utility>

// Starts one operation on the asynchronous front with continuations of its own: they are written
// into the front's event slots only when the front is idle, so a refused start never redirects
// the running operation's answer. Returns whether the operation was accepted.
template <class Start>
bool startWithContinuations(ThreadedWSApi& front, Start&& startCall, std::function<void()> onSuccess,
                            std::function<void()> onFailure) {
    if (front.busy())
        return false;
    front.onSuccess = [onSuccess = std::move(onSuccess)](QObject*) { onSuccess(); };
    front.onFailure = [onFailure = std::move(onFailure)](QObject*) { onFailure(); };
    return std::forward<Start>(startCall)();
}
