/*
 * Creates, locks, writes, flushes and renames files through Win32 calls, while callers hold plain
 * int descriptors. Paths pass through systemPath(), new handles become descriptors in
 * descriptorOf(), and later calls get the handle back with handleOf(). Flushes and moves go
 * through the table in diskCalls().
 */
#include "platform/os/DiskCallsWindows.h"
#include "platform/os/LockedFiles.h"
#include "platform/os/WindowsHandles.h"

#include <cstdlib>
#include <fcntl.h>
#include <windows.h>

namespace lockedfiles {

using namespace windowshandles;

namespace {

// The locked byte: far past any file's data.
constexpr DWORD lockOffsetHigh = 0x7fffffff;

} // namespace

// One table serves the whole process, built at the first call; its entries are loaded anew at each
// use, so a replaced entry takes effect from the next call.
DiskCalls& diskCalls() {
    static DiskCalls calls{{FlushFileBuffers}, {MoveFileExW}};
    return calls;
}

int createNew(const std::string& path) {
    const HANDLE handle = CreateFileW(systemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, shareAll,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle == INVALID_HANDLE_VALUE ? -1 : descriptorOf(handle, _O_RDWR | _O_BINARY);
}

std::uint32_t unguessableNumber() noexcept {
    // The system's cryptographic generator (RtlGenRandom) behind the C library.
    unsigned int number = 0;
    // number starts at 0 because the result of rand_s is not looked at.
    rand_s(&number);
    return number;
}

int openRegular(const std::string& path) {
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target, so the attribute
    // check below sees the link and refuses it.
    const HANDLE handle = CreateFileW(systemPath(path).c_str(), GENERIC_READ, shareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return -1;
    BY_HANDLE_FILE_INFORMATION facts{};
    if (!GetFileInformationByHandle(handle, &facts) ||
        (facts.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        CloseHandle(handle);
        return -1;
    }
    // From here the descriptor owns the handle: closing the descriptor closes both.
    return descriptorOf(handle, _O_RDONLY | _O_BINARY);
}

int openForWriting(const std::string& path) {
    const HANDLE handle = CreateFileW(systemPath(path).c_str(), GENERIC_WRITE, shareAll, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return descriptorOf(handle, _O_WRONLY | _O_BINARY);
}

bool lock(int file, Wait wait) {
    OVERLAPPED where{};
    where.OffsetHigh = lockOffsetHigh;
    // Without LOCKFILE_FAIL_IMMEDIATELY the call waits until the holder releases the byte.
    const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait == Wait::Never ? LOCKFILE_FAIL_IMMEDIATELY : 0);
    return LockFileEx(handleOf(file), flags, 0, 1, 0, &where) != FALSE;
}

bool stillNamed(int file, const std::string& path) {
    const int named = openRegular(path);
    if (named < 0)
        return false;
    BY_HANDLE_FILE_INFORMATION opened{};
    BY_HANDLE_FILE_INFORMATION found{};
    // Volume serial number and file index together identify a file. The second descriptor stays
    // open during the comparison, so the file found cannot vanish and its index pass to another.
    const bool same = GetFileInformationByHandle(handleOf(file), &opened) &&
                      GetFileInformationByHandle(handleOf(named), &found) &&
                      opened.dwVolumeSerialNumber == found.dwVolumeSerialNumber &&
                      opened.nFileIndexHigh == found.nFileIndexHigh &&
                      opened.nFileIndexLow == found.nFileIndexLow;
    _close(named);
    return same;
}

bool writeAll(int file, const char* bytes, std::size_t size) {
    const HANDLE handle = handleOf(file);
    while (size > 0) {
        DWORD written = 0;
        // WriteFile takes a 32-bit length, so large buffers go in pieces of at most 1 GiB: 2.5 GiB
        // is written as 1, 1 and 0.5 GiB. A short write just moves the start of the next piece.
        const DWORD piece = DWORD(std::min<std::size_t>(size, 1u << 30));
        if (!WriteFile(handle, bytes, piece, &written, nullptr) || written == 0)
            return false;
        bytes += written;
        size -= written;
    }
    return true;
}

void startWriteBack(int) {}

bool flushData(int file) {
    return diskCalls().flushFileBuffers.load()(handleOf(file)) != FALSE;
}

bool close(int file) {
    return _close(file) == 0;
}

bool remove(const std::string& path) {
    return DeleteFileW(systemPath(path).c_str()) != FALSE;
}

Move moveToNewName(const std::string& from, const std::string& to) {
    // Without MOVEFILE_REPLACE_EXISTING a file under the target's name is never replaced.
    if (diskCalls().moveFileEx.load()(systemPath(from).c_str(), systemPath(to).c_str(),
                                      MOVEFILE_WRITE_THROUGH))
        return Move::Done;
    // Only a name already in use counts as NameTaken; any other error, such as a missing source,
    // is Failed.
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? Move::NameTaken : Move::Failed;
}

bool flushFolder(const std::string&) {
    return true;
}

} // namespace lockedfiles
