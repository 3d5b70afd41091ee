#pragma once

// Shared by the Windows files of this layer only.
#include <io.h>
#include <string>
#include <windows.h>

namespace windowshandles {

inline constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A path in the system's 8-bit form (the ANSI code page, as QFile::encodeName and the C library
// have it) as the system's own text.
inline std::wstring wide(const std::string& path) {
    if (path.empty())
        return {};
    const int length = MultiByteToWideChar(CP_ACP, 0, path.data(), int(path.size()), nullptr, 0);
    std::wstring text(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.data(), int(path.size()), text.data(), length);
    return text;
}

inline HANDLE handleOf(int file) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(file));
}

// A descriptor that owns the handle; -1 (the handle closed) when none can be made.
inline int descriptorOf(HANDLE handle, int flags) {
    if (handle == INVALID_HANDLE_VALUE)
        return -1;
    const int file = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
    if (file < 0)
        CloseHandle(handle);
    return file;
}

} // namespace windowshandles
