#pragma once

// Shared by the Windows files of this layer only.
#include <io.h>
#include <optional>
#include <string>
#include <windows.h>

namespace windowshandles {

inline constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A UTF-8 text as the system's own; empty when it is not UTF-8 or holds a NUL, so that nothing is
// ever opened under a name the caller did not give.
inline std::wstring wide(const std::string& text) {
    if (text.empty() || text.find('\0') != std::string::npos)
        return {};
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring result(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), result.data(), length);
    return result;
}

// The system's text as UTF-8; none when it holds a lone surrogate.
inline std::optional<std::string> narrow(const wchar_t* text, std::size_t size) {
    if (size == 0)
        return std::string();
    const int length =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, int(size), nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::nullopt;
    std::string result(std::size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, int(size), result.data(), length, nullptr,
                        nullptr);
    return result;
}

// Plain paths end before 248 characters (a folder's limit; a file's is 260).
inline constexpr std::size_t plainPathLimit = MAX_PATH - 12;

// A UTF-8 path in the form the W functions take: as it is while it is short, in the
// extended-length form (\\?\ with the full path) when it is long. Empty when it is not UTF-8.
inline std::wstring systemPath(const std::string& path) {
    std::wstring text = wide(path);
    if (text.size() < plainPathLimit || text.rfind(L"\\\\?\\", 0) == 0 || text.rfind(L"\\\\.\\", 0) == 0)
        return text;
    const DWORD length = GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return {};
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(text.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length)
        return {};
    full.resize(written);
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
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
