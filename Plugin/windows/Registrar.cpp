/*
 * Turns the list of registration keys into Win32 registry calls and back out again. writeKeys goes
 * through the list forwards and stops at the first failure, leaving what was already written;
 * removeKeys goes backwards and carries on past failures. Both build paths with fullPath and
 * delete through deleteTree, so a parent must stand before its subkeys in the list.
 */
#include "Plugin/windows/Registrar.h"

namespace plugin::registration {

namespace {

// Registration by an ordinary process is per user: both hives are the current user's, the class
// root being its Software\Classes.
const HKEY kRoot = HKEY_CURRENT_USER;

// A class key gets the prefix, so "CLSID" becomes Software\Classes\CLSID; a path of the other hive
// is used as it is.
std::wstring fullPath(const Key& key) {
    const std::wstring path = wideFromUtf8(key.path);
    return key.hive == Hive::UserClasses ? L"Software\\Classes\\" + path : path;
}

// The type held in the data picks the registry type: a number becomes REG_DWORD, a text REG_SZ. An
// empty name sets the key's default value.
LSTATUS writeValue(HKEY key, const Value& value) {
    const std::wstring name = wideFromUtf8(value.name);
    if (const auto* number = std::get_if<std::uint32_t>(&value.data)) {
        const DWORD data = *number;
        return RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
    }
    // The size is in bytes and includes the closing null: "1" takes (1 + 1) * 2 = 4 bytes.
    const std::wstring text = wideFromUtf8(std::get<std::string>(value.data));
    return RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// Deletes the key with everything below it. A missing key counts as success, so a first
// registration and a repeated removal both work.
LSTATUS deleteTree(HKEY root, const std::wstring& path) {
    const LSTATUS status = RegDeleteTreeW(root, path.c_str());
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

} // namespace

std::wstring wideFromUtf8(const std::string& text) {
    // The conversion call reports an error for a length of 0, so empty text is answered here.
    if (text.empty()) {
        return {};
    }
    // The first call only measures, the second converts. With an explicit length no closing null
    // is counted.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string utf8FromWide(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                        nullptr);
    return narrow;
}

HRESULT writeKeys(const std::vector<Key>& keys) {
    for (const Key& key : keys) {
        const HKEY root = kRoot;
        const std::wstring path = fullPath(key);
        // Clears old values and subkeys first. Listed after its own subkeys, such a key would wipe
        // what was just written.
        LSTATUS status = key.replacedWhole ? deleteTree(root, path) : ERROR_SUCCESS;
        HKEY opened = nullptr;
        if (status == ERROR_SUCCESS) {
            status = RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                                     &opened, nullptr);
        }
        for (size_t i = 0; status == ERROR_SUCCESS && i < key.values.size(); ++i) {
            status = writeValue(opened, key.values[i]);
        }
        // Also reached when a value failed, so the handle is closed before the error is returned.
        if (opened) {
            RegCloseKey(opened);
        }
        if (status != ERROR_SUCCESS) {
            return HRESULT_FROM_WIN32(status);
        }
    }
    return S_OK;
}

HRESULT removeKeys(const std::vector<Key>& keys) {
    HRESULT result = S_OK;
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        if (key->onUnregister != OnUnregister::Remove) {
            continue;
        }
        const LSTATUS status = deleteTree(kRoot, fullPath(*key));
        // Keeps the first failure as the result while the remaining keys are still tried.
        if (status != ERROR_SUCCESS && result == S_OK) {
            result = HRESULT_FROM_WIN32(status);
        }
    }
    return result;
}

} // namespace plugin::registration
