/*
 * Forwards each timeout of a Qt timer to OnTimer through runGuarded, passing itself as the
 * argument; nothing fires until setEnabled(true).
 */
#include "platform/vcl/Timer.h"

#include "platform/vcl/HandlerGuard.h"

namespace vcl {

Timer::Timer(QObject* owner, int intervalMs) : QObject(owner) {
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (OnTimer)
            runGuarded([this] { OnTimer(this); });
    });
}

void Timer::setEnabled(bool enabled) {
    if (enabled)
        timer_.start();
    else
        timer_.stop();
}

void Timer::setInterval(int intervalMs) {
    timer_.setInterval(intervalMs);
    // start() on a running timer begins a full new interval.
    if (timer_.isActive())
        timer_.start();
}

} // namespace vcl
