// The step (Windows only)
//   pause-at-sync:N   from then on, the program's N-th flush of a file to the disk
//                     (FlushFileBuffers, which the options database calls while it commits)
//                     writes "ui-script: paused at sync N" and never returns, so that the test can
//                     end the program at that point of a save.
// The program's import of FlushFileBuffers is redirected; the database engine is linked into the
// program and calls it through that import.
#include "testsupport/uiscript/Report.h"
#include "testsupport/uiscript/UiScript.h"

#include <atomic>
#include <cstring>
#include <windows.h>

namespace {

using FlushFunction = BOOL(WINAPI*)(HANDLE);

FlushFunction originalFlush = nullptr;
std::atomic<int> flushesLeft{0};
int pausePoint = 0;

BOOL WINAPI countedFlush(HANDLE file) {
    if (flushesLeft.load() > 0 && --flushesLeft == 0) {
        reportLine("paused at sync", QString::number(pausePoint));
        for (;;)
            Sleep(INFINITE);
    }
    return originalFlush(file);
}

// The program's import address entry of the function, or null.
void** importEntry(const char* dll, const char* function) {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name != 0; ++library) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + library->Name), dll) != 0)
            continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
        auto* entries = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++entries) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
                return reinterpret_cast<void**>(&entries->u1.Function);
        }
    }
    return nullptr;
}

bool pauseAtSync(const QString& argument) {
    bool isNumber = false;
    const int point = argument.toInt(&isNumber);
    void** entry = importEntry("kernel32.dll", "FlushFileBuffers");
    DWORD protection = 0;
    if (!isNumber || point < 1 || !entry ||
        !VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &protection)) {
        reportLine("cannot pause at sync", argument);
        return true;
    }
    if (!originalFlush)
        originalFlush = reinterpret_cast<FlushFunction>(*entry);
    *entry = reinterpret_cast<void*>(&countedFlush);
    VirtualProtect(entry, sizeof *entry, protection, &protection);
    pausePoint = point;
    flushesLeft = point;
    return true;
}

[[maybe_unused]] const bool added = UiScript::addStepKind(QStringLiteral("pause-at-sync:"), pauseAtSync);

} // namespace
