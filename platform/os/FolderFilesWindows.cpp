/*
 * Gives Windows the same folder-relative file calls that Linux has in openat and its relatives.
 * The calls that take an open folder go through openAt, which accepts one plain name and checks
 * the handle it gets; those that take a path go through systemPath and the ordinary Win32 calls.
 * Handles are turned into int descriptors on the way out and back with handleOf on the way in.
 * Times are converted between 100-nanosecond ticks since 1601 and seconds since 1970.
 */
#include "platform/os/FolderFiles.h"
#include "platform/os/WindowsHandles.h"

#include <fcntl.h>
#include <string_view>
#include <vector>
#include <windows.h>
#include <winternl.h>

namespace folderfiles {

using namespace windowshandles;

namespace {

// Seconds from 1601-01-01 (file times) to 1970-01-01 (time_t), in 100-nanosecond units.
constexpr std::uint64_t unixEpochTicks = 116444736000000000ull;
constexpr std::uint64_t ticksPerSecond = 10000000ull;

// A name of one part that Windows keeps as it is: no separators, drive or stream, not "." or
// "..", no trailing dot or blank (the system's own paths would drop them).
bool isPlainName(const std::wstring& name) {
    return !name.empty() && name != L"." && name != L".." &&
           name.find_first_of(L"\\/:") == std::wstring::npos && name.back() != L'.' && name.back() != L' ';
}

// Opens or makes the name inside the open folder, as openat does: relative to the folder's
// handle, so that no path is built and none can be too long. The handle is refused when it is a
// link or of the wrong kind.
HANDLE openAt(int folder, const std::string& name, ACCESS_MASK access, ULONG disposition, bool isFolder,
              NTSTATUS* status = nullptr) {
    std::wstring text = wide(name);
    if (!isPlainName(text))
        return INVALID_HANDLE_VALUE;
    // Lengths are in bytes, not characters: "Data" has 4 characters and gives 8. The structure
    // points into text, which must live until the call is over.
    UNICODE_STRING ntName{USHORT(text.size() * sizeof(wchar_t)), USHORT(text.size() * sizeof(wchar_t)),
                          text.data()};
    OBJECT_ATTRIBUTES attributes{};
    attributes.Length = sizeof attributes;
    attributes.RootDirectory = handleOf(folder);
    attributes.ObjectName = &ntName;
    // Names match without regard to case, as they do in ordinary Windows paths.
    attributes.Attributes = OBJ_CASE_INSENSITIVE;
    IO_STATUS_BLOCK io{};
    HANDLE handle = INVALID_HANDLE_VALUE;
    // FILE_OPEN_REPARSE_POINT opens a link itself instead of its target, which lets the attribute
    // check below see and refuse it. The synchronous option requires the SYNCHRONIZE right asked
    // for in the call.
    const ULONG options =
        FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT |
        (isFolder ? FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT : FILE_NON_DIRECTORY_FILE);
    const NTSTATUS result =
        NtCreateFile(&handle, access | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &attributes, &io, nullptr,
                     FILE_ATTRIBUTE_NORMAL, shareAll, disposition, options, nullptr, 0);
    // Set only once the system was asked. A name refused above leaves the caller's value as it
    // was.
    if (status)
        *status = result;
    if (!NT_SUCCESS(result))
        return INVALID_HANDLE_VALUE;
    // The facts come from the open handle, so nothing can be exchanged between this check and the
    // use of the handle.
    BY_HANDLE_FILE_INFORMATION facts{};
    if (!GetFileInformationByHandle(handle, &facts) ||
        (facts.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        ((facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != isFolder) {
        CloseHandle(handle);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

// The two halves form one 64-bit count. 116444736010000000 is 10000000 ticks past the epoch and
// gives 1; a time before 1970 gives 0, as the unsigned subtraction would wrap round.
std::time_t toTime(const FILETIME& time) {
    const std::uint64_t ticks = (std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return ticks < unixEpochTicks ? 0 : std::time_t((ticks - unixEpochTicks) / ticksPerSecond);
}

} // namespace

int openFolder(const std::string& path) {
    // Without FILE_FLAG_BACKUP_SEMANTICS CreateFileW does not open folders. The flag lets files
    // through too, hence the attribute check that follows.
    const HANDLE handle = CreateFileW(systemPath(path).c_str(), GENERIC_READ, shareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return -1;
    BY_HANDLE_FILE_INFORMATION facts{};
    if (!GetFileInformationByHandle(handle, &facts) ||
        (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        CloseHandle(handle);
        return -1;
    }
    return descriptorOf(handle, _O_RDONLY);
}

int duplicate(int file) {
    HANDLE copy = INVALID_HANDLE_VALUE;
    // FALSE keeps the copy from being inherited by child processes. With DUPLICATE_SAME_ACCESS the
    // access argument of 0 is ignored.
    if (!DuplicateHandle(GetCurrentProcess(), handleOf(file), GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return -1;
    return descriptorOf(copy, _O_RDONLY);
}

bool makeFolderAt(int folder, const std::string& name) {
    // Starts as 0 so that a name openAt refuses before asking the system does not look like a
    // collision below.
    NTSTATUS status = 0;
    const HANDLE handle = openAt(folder, name, FILE_LIST_DIRECTORY, FILE_CREATE, true, &status);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return true;
    }
    // A file of that name collides as well; openFolderAt then refuses it as the wrong kind.
    return status == NTSTATUS(0xC0000035L); // STATUS_OBJECT_NAME_COLLISION: there already
}

int openFolderAt(int folder, const std::string& name) {
    return descriptorOf(openAt(folder, name, GENERIC_READ, FILE_OPEN, true), _O_RDONLY);
}

int createFileAt(int folder, const std::string& name) {
    // FILE_OVERWRITE_IF empties an existing file and creates a missing one.
    return descriptorOf(openAt(folder, name, GENERIC_WRITE, FILE_OVERWRITE_IF, false), _O_WRONLY | _O_BINARY);
}

bool removeAt(int folder, const std::string& name) {
    // Asking for a non-folder makes this fail on folders, as unlinkat without AT_REMOVEDIR does. A
    // link is refused too, whereas unlinkat would remove the link.
    const HANDLE handle = openAt(folder, name, DELETE, FILE_OPEN, false);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    FILE_DISPOSITION_INFO disposition{TRUE};
    const bool removed =
        SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
    // The call above only marks the file; it goes away once its handles are closed, so this has to
    // happen on success as well.
    CloseHandle(handle);
    return removed;
}

// A pipe or a device (CON, COM1) may wait for its other end on every read.
int openForReading(const std::string& path) {
    const HANDLE handle = CreateFileW(systemPath(path).c_str(), GENERIC_READ, shareAll, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The type is asked of the open handle, since a device can hide behind an ordinary-looking
    // path.
    if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return -1;
    }
    return descriptorOf(handle, _O_RDONLY | _O_BINARY);
}

std::FILE* openStream(const std::string& path, StreamMode mode) {
    if (mode == StreamMode::Read) {
        const int file = openForReading(path);
        std::FILE* stream = file >= 0 ? _fdopen(file, "rb") : nullptr;
        if (file >= 0 && !stream)
            _close(file);
        return stream;
    }
    const std::wstring name = systemPath(path);
    // An empty result means the path could not be converted, so there is nothing to open.
    if (name.empty())
        return nullptr;
    // N: not inherited by child processes.
    return _wfopen(name.c_str(), mode == StreamMode::ReadWrite ? L"r+bN" : L"wbN");
}

std::optional<std::vector<std::string>> namesIn(const std::string& folder) {
    const std::wstring base = systemPath(folder);
    if (base.empty())
        return std::nullopt;
    WIN32_FIND_DATAW found{};
    // FindExInfoBasic leaves out the short 8.3 names, which are not needed here. The search
    // already delivers its first entry, hence the loop that tests at its end.
    const HANDLE search =
        FindFirstFileExW((base + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::vector<std::string> names;
    do {
        const std::wstring_view name(found.cFileName);
        // In a do-while loop, continue jumps to the condition, so FindNextFileW still moves on to
        // the next entry.
        if (name == L"." || name == L"..")
            continue;
        // A name that is not UTF-16 has no UTF-8 form and could not be opened again.
        if (std::optional<std::string> text = narrow(name.data(), name.size()))
            names.push_back(std::move(*text));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

std::int64_t read(int file, char* bytes, std::size_t size) {
    DWORD count = 0;
    // ReadFile counts in 32 bits, so one call asks for at most 1 GiB. A request for 3 GiB returns
    // 1073741824 bytes at most, and the caller must read on until it gets 0.
    const DWORD piece = DWORD(std::min<std::size_t>(size, 1u << 30));
    // A pipe whose writer has closed reports an error where other files report zero bytes; both
    // mean the end.
    if (!ReadFile(handleOf(file), bytes, piece, &count, nullptr))
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    return std::int64_t(count);
}

std::optional<Facts> factsOf(int file) {
    BY_HANDLE_FILE_INFORMATION facts{};
    if (!GetFileInformationByHandle(handleOf(file), &facts))
        return std::nullopt;
    const bool regular =
        (facts.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    return Facts{regular, (std::uint64_t(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow,
                 toTime(facts.ftLastWriteTime)};
}

std::optional<Facts> factsOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA facts{};
    if (!GetFileAttributesExW(systemPath(path).c_str(), GetFileExInfoStandard, &facts))
        return std::nullopt;
    // The attributes are those of the path itself, so a link counts as not regular here, while
    // stat on Linux would describe its target.
    const bool regular =
        (facts.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    return Facts{regular, (std::uint64_t(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow,
                 toTime(facts.ftLastWriteTime)};
}

bool setModified(int file, std::time_t seconds) {
    // The reverse of toTime: 1 second gives 116444736010000000. A negative number wraps in the
    // conversion and wraps back in the addition, so -1 gives 116444735990000000, one second before
    // 1970.
    const std::uint64_t ticks = std::uint64_t(seconds) * ticksPerSecond + unixEpochTicks;
    FILETIME time{DWORD(ticks & 0xffffffffu), DWORD(ticks >> 32)};
    // The two null pointers leave the creation and access times unchanged.
    return SetFileTime(handleOf(file), nullptr, nullptr, &time) != FALSE;
}

} // namespace folderfiles
