/*
 * Tries for the lock once, without waiting; an open handle marks success and closing it releases
 * the lock. A failure leaves only the reason.
 */
#include "platform/core/SingleInstanceLock.h"

#include <QDir>
#include <windows.h>

namespace {

QString systemMessage(DWORD code) {
    wchar_t* text = nullptr;
    // The system allocates the text and stores its address through the pointer argument, hence the
    // cast and LocalFree; trimmed() drops the closing line break.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const QString message = length ? QString::fromWCharArray(text, qsizetype(length)).trimmed()
                                   : QStringLiteral("error %1").arg(code);
    LocalFree(text);
    return message;
}

} // namespace

SingleInstanceLock::SingleInstanceLock(const QString& lockFilePath) {
    const std::wstring path = QDir::toNativeSeparators(lockFilePath).toStdWString();
    // Sharing is left fully open so that a second copy gets past the open and fails at LockFileEx,
    // where heldElsewhere_ is set.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error_ = QStringLiteral("Cannot open %1: %2").arg(lockFilePath, systemMessage(GetLastError()));
        return;
    }
    OVERLAPPED start{};
    // Locks the single byte at offset 0; a range past the end may be locked, so the file can stay
    // empty.
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start)) {
        const DWORD cause = GetLastError();
        heldElsewhere_ = cause == ERROR_LOCK_VIOLATION;
        error_ = heldElsewhere_
                     ? QStringLiteral("%1 is locked by another process.").arg(lockFilePath)
                     : QStringLiteral("Cannot lock %1: %2").arg(lockFilePath, systemMessage(cause));
        CloseHandle(file);
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
}

SingleInstanceLock::~SingleInstanceLock() {
    if (isHeld())
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
}
