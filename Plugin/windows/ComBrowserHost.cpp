/*
 * Moves calls queued on any thread to the thread that made the host. Queuing a call posts a
 * message to a hidden window, and the window procedure then runs the pending calls from that
 * thread's message loop.
 */
#include "Plugin/windows/ComBrowserHost.h"

#include "Plugin/windows/ComModule.h"

namespace plugin::com {
namespace {

// Numbers from WM_APP upward are left to applications, so this does not clash with system
// messages.
constexpr UINT kRunQueuedCalls = WM_APP + 1;
constexpr const wchar_t* kWindowClass = L"HavelmoorUploaderPluginHostWindow";

} // namespace

ComBrowserHost::ComBrowserHost(std::string origin) : BrowserHost(std::move(origin)) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &ComBrowserHost::windowProcedure;
    windowClass.hInstance = moduleHandle();
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass); // fails harmlessly once registered
    HWND window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  moduleHandle(), nullptr);
    // Until this is set, the window procedure finds no host and runs nothing.
    if (window)
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    window_ = window;
}

ComBrowserHost::~ComBrowserHost() {
    // The owner shuts the host down on the main thread; the window is gone by now.
    if (HWND window = window_.exchange(nullptr))
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
}

void ComBrowserHost::shutdown() {
    BrowserHost::shutdown();
    // The exchange lets only one caller take the handle, so the window is destroyed once. Windows
    // requires the destroying thread to be the one that created it.
    if (HWND window = window_.exchange(nullptr))
        DestroyWindow(window);
}

void ComBrowserHost::onCallQueued() {
    if (HWND window = window_.load())
        PostMessageW(window, kRunQueuedCalls, 0, 0);
}

LRESULT CALLBACK ComBrowserHost::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunQueuedCalls) {
        if (auto* host = reinterpret_cast<ComBrowserHost*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            host->runPendingCalls();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace plugin::com
