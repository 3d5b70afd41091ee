#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into an orderly end: the signal handler only writes a byte to a
// pipe, and the user-interface thread then runs the action with the signal's number, so the program can shut
// down as after a normal close. The database engine would otherwise catch these signals once it is open and
// leave the program running. The default handling comes back with the object's end. One instance
// at a time.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(std::function<void(int signal)> action);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void received();

    std::function<void(int signal)> action_;
    QSocketNotifier* notifier_ = nullptr;
};
