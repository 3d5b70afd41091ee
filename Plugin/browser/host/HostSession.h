#pragma once

#include "Plugin/browser/host/PluginModule.h"
#include "platform/pluginkit/BrowserHost.h"
#include "platform/pluginkit/JSAPI.h"
#include "platform/pluginkit/PluginCore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

namespace nativehost {

// The browser's main thread as this process has it: queued calls wake the event loop through an
// eventfd, which the loop polls beside standard input.
class LoopBrowserHost : public pluginkit::BrowserHost {
public:
    explicit LoopBrowserHost(std::string origin);
    ~LoopBrowserHost() override;
    int wakeFd() const { return wakeFd_; }
    // Clears the wake-up before the queue is run.
    void drainWake();

protected:
    void onCallQueued() override;

private:
    int wakeFd_;
};

// The answer to a message the host refuses, under its call id (null when it names none): the
// page's error callback gets its value, the empty map every failed call gets. Why it was refused
// goes to the host's log (standard error) only.
nlohmann::json refusal(const nlohmann::json& id);

// What became of one message from the browser.
enum class MessageOutcome { Handled, Refused, EndSession };

// One page connection: the first message opens the page for its origin (checked against the
// allow-list), later ones call members or read properties of the page's scriptable object.
// Every message to the browser goes through `send`, on the main thread only.
class HostSession {
public:
    using Sender = std::function<void(const nlohmann::json&)>;

    HostSession(const pluginkit::EntryPoints& plugin, Sender send);
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    MessageOutcome handle(const std::string& frameText);
    // Refuses a frame that could not be read (too large, cut short) or parsed, under the call id
    // it names, so that the call gets its one answer; the id is dropped when the page cannot have
    // sent it for a new call.
    void refuseUnread(std::optional<std::int64_t> callId, const std::string& reason);

    // The open page's host, null before the page is open.
    LoopBrowserHost* host() const { return host_.get(); }
    // The page has gone: no answer is sent any more.
    void leave();

    // An answer of the library for a call; only the first answer of a call is sent.
    void answer(std::int64_t id, bool success, const pluginkit::variant& value);

private:
    MessageOutcome open(const nlohmann::json& message);
    MessageOutcome call(const nlohmann::json& message);
    MessageOutcome get(const nlohmann::json& message);
    MessageOutcome refuse(const nlohmann::json& id, const std::string& reason);

    const pluginkit::EntryPoints& plugin_;
    Sender send_;
    std::shared_ptr<LoopBrowserHost> host_;
    std::shared_ptr<pluginkit::PluginCore> core_;
    std::shared_ptr<pluginkit::JSAPI> api_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::set<std::int64_t> pending_;
    std::set<std::int64_t> used_;
};

} // namespace nativehost
