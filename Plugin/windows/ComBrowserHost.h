#pragma once

#include "platform/pluginkit/BrowserHost.h"

#include <windows.h>

#include <atomic>

namespace plugin::com {

// The browser host of one control: calls queued for the main thread (the thread that made the
// host, where the page called) run there from its message loop, through a message-only window.
class ComBrowserHost final : public pluginkit::BrowserHost {
public:
    explicit ComBrowserHost(std::string origin);
    ~ComBrowserHost() override;

    // Also destroys the window; main thread.
    void shutdown() override;

protected:
    void onCallQueued() override;

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::atomic<HWND> window_{nullptr};
};

} // namespace plugin::com
