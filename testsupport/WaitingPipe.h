#pragma once

#include <QString>

namespace testsupport {

// A name that opens as no regular file does, for the cases where a user picks one as a measurement
// file: a FIFO in the folder that no one writes to (opening it for reading waits for a writer) on
// Linux, a named pipe whose server never writes (reading it waits for ever) on Windows. Removed at
// the end of the scope.
class WaitingPipe {
public:
    explicit WaitingPipe(const QString& folder);
    ~WaitingPipe();
    WaitingPipe(const WaitingPipe&) = delete;
    WaitingPipe& operator=(const WaitingPipe&) = delete;

    // Empty when it could not be made.
    const QString& path() const { return path_; }

private:
    QString path_;
    [[maybe_unused]] void* server_ = nullptr; // the Windows pipe's server end
};

} // namespace testsupport
