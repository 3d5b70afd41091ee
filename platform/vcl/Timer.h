#pragma once

#include "platform/vcl/Events.h"

#include <QObject>
#include <QTimer>

namespace vcl {

// A window timer: while enabled, OnTimer runs on the user-interface thread every interval.
// Its enabled state stays readable (owners use it as a busy flag).
class Timer : public QObject {
    Q_OBJECT

public:
    explicit Timer(QObject* owner = nullptr, int intervalMs = 1000);

    void setEnabled(bool enabled);
    bool enabled() const { return timer_.isActive(); }
    // A new interval restarts a running timer.
    void setInterval(int intervalMs);
    int interval() const { return timer_.interval(); }

    NotifyEvent OnTimer;

private:
    QTimer timer_;
};

} // namespace vcl
