#include "testsupport/WaitingPipe.h"

#include <QUuid>
#include <windows.h>

namespace testsupport {

// The folder has no use here: pipes live in the system's own namespace.
WaitingPipe::WaitingPipe(const QString&) {
    const QString path =
        QStringLiteral("\\\\.\\pipe\\zeredira-test-") + QUuid::createUuid().toString(QUuid::Id128);
    const HANDLE server =
        CreateNamedPipeW(reinterpret_cast<LPCWSTR>(path.utf16()), PIPE_ACCESS_OUTBOUND,
                         PIPE_TYPE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
    if (server == INVALID_HANDLE_VALUE)
        return;
    server_ = server;
    path_ = path;
}

WaitingPipe::~WaitingPipe() {
    if (server_)
        CloseHandle(static_cast<HANDLE>(server_));
}

} // namespace testsupport
