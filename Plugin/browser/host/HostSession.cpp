/*
 * Runs one page connection over JSON messages: it creates the plug-in for an origin, passes calls
 * and property reads to its scriptable object, and sends the results through send_. handle parses
 * a message and picks open, call or get; the last two need the api_ that open sets. A call hands
 * the library two PageCallback objects as its last arguments, success before error, and the first
 * one invoked reaches answer, which takes the id out of pending_ and sends the value.
 */
#include "Plugin/browser/host/HostSession.h"

#include "Plugin/OriginAllowList.h"
#include "Plugin/PluginIdentity.h"
#include "Plugin/browser/host/CallIdScanner.h"
#include "Plugin/browser/host/JsonValues.h"
#include "platform/pluginkit/JSObject.h"

#include <cstdint>
#include <iostream>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

namespace nativehost {
namespace {

// No member takes more; the two callbacks are added here, not sent by the page.
constexpr std::size_t kMaxArguments = 8;
// Ids the page's script can hold exactly as numbers.
constexpr std::int64_t kMaxCallId = (std::int64_t{1} << 53) - 1;

// A success or error callback of one page call: calling it sends the answer to the browser.
class PageCallback final : public pluginkit::JSObject {
public:
    PageCallback(std::weak_ptr<pluginkit::BrowserHost> host, HostSession& session, std::weak_ptr<bool> alive,
                 std::int64_t id, bool success)
        : JSObject(std::move(host)), session_(session), alive_(std::move(alive)), id_(id), success_(success) {
    }

    pluginkit::variant GetProperty(const std::string&) const override { return {}; }
    std::vector<std::string> getMemberNames() const override { return {}; }
    void Invoke(const std::string&, const pluginkit::VariantList& args) override {
        // The library can hold this object longer than the session lives. alive_ expires in leave,
        // which the destructor also runs, so session_ is not touched after that.
        if (alive_.expired())
            return;
        session_.answer(id_, success_, args.empty() ? pluginkit::variant() : args.front());
    }

private:
    HostSession& session_;
    std::weak_ptr<bool> alive_;
    const std::int64_t id_;
    const bool success_;
};

// An unsigned number above the signed range turns negative in get, so the lower bound refuses it
// too. A number written as 1.0 is a float and no id.
bool isCallId(const nlohmann::json& id) {
    return id.is_number_integer() && id.get<std::int64_t>() >= 0 && id.get<std::int64_t>() <= kMaxCallId;
}

} // namespace

// The non-blocking flag is what lets drainWake end; with a blocking descriptor its last read would
// wait for the next wake-up.
LoopBrowserHost::LoopBrowserHost(std::string origin)
    : BrowserHost(std::move(origin)), wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

LoopBrowserHost::~LoopBrowserHost() {
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

// One read returns the eventfd's whole count and sets it to zero, so the next read fails and ends
// the loop.
void LoopBrowserHost::drainWake() {
    std::uint64_t count = 0;
    while (::read(wakeFd_, &count, sizeof count) > 0) {
    }
}

// Each write adds one to the count, so several calls queued before a drain show up as a single
// wake-up.
void LoopBrowserHost::onCallQueued() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
}

HostSession::HostSession(const pluginkit::EntryPoints& plugin, Sender send)
    : plugin_(plugin), send_(std::move(send)) {}

HostSession::~HostSession() {
    leave();
}

// alive_ goes first, so that a callback run during the shutdowns below sends nothing, and api_ is
// released before its core shuts down. host_ stays set: a later open is refused, and the
// destructor's second pass calls its shutdown again.
void HostSession::leave() {
    alive_.reset();
    if (host_)
        host_->shutdown();
    api_.reset();
    if (core_)
        core_->shutdown();
    core_.reset();
}

MessageOutcome HostSession::handle(const std::string& frameText) {
    // With exceptions turned off, a malformed text comes back as a discarded value, whose id the
    // scanner then looks for in the raw text.
    const nlohmann::json message = nlohmann::json::parse(frameText, nullptr, false);
    if (message.is_discarded()) {
        CallIdScanner scanner;
        scanner.feed(frameText);
        refuseUnread(scanner.id(), "the message is not a JSON object");
        return MessageOutcome::Refused;
    }
    if (!message.is_object())
        return refuse(nullptr, "the message is not a JSON object");
    // On a const object, operator[] requires the key to exist, so contains is asked first.
    const nlohmann::json id = message.contains("id") ? message["id"] : nlohmann::json();
    const auto type = message.find("type");
    if (type == message.end() || !type->is_string())
        return refuse(id, "the message has no type");
    if (*type == "open")
        return open(message);
    // Only open is served without api_, which is why it is tested above. After leave, api_ is
    // empty again and calls and reads end here.
    if (!api_)
        return refuse(id, "no page is open");
    if (*type == "call")
        return call(message);
    if (*type == "get")
        return get(message);
    return refuse(id, "unknown message type");
}

void HostSession::refuseUnread(std::optional<std::int64_t> callId, const std::string& reason) {
    // An id that is taken up here counts as used, so no later call can run under it. If call 7 is
    // already known and a broken message names 7, the refusal goes out under null and call 7 keeps
    // its own answer.
    if (callId && isCallId(*callId) && !used_.contains(*callId)) {
        used_.insert(*callId);
        refuse(*callId, reason);
    } else {
        refuse(nullptr, reason);
    }
}

nlohmann::json refusal(const nlohmann::json& id) {
    return {{"type", "refused"}, {"id", id}, {"value", nlohmann::json::object()}};
}

MessageOutcome HostSession::refuse(const nlohmann::json& id, const std::string& reason) {
    // Anything but a valid id, such as a text or a negative number, becomes null in both the log
    // and the message.
    const nlohmann::json callId = isCallId(id) ? id : nlohmann::json();
    std::cerr << "native host: refused " << (callId.is_null() ? "a message" : "call " + callId.dump()) << ": "
              << reason << "\n";
    send_(refusal(callId));
    return MessageOutcome::Refused;
}

MessageOutcome HostSession::open(const nlohmann::json& message) {
    if (host_)
        return refuse(nullptr, "the page is already open");
    const auto origin = message.find("origin");
    if (origin == message.end() || !origin->is_string())
        return refuse(nullptr, "the page has no origin");
    // The extension injects only into allowed pages; a message that names another origin did
    // not come from one, and this connection serves nothing else.
    if (!plugin::isAllowedOrigin(origin->get<std::string>())) {
        refuse(nullptr, "the page's origin may not use the plug-in");
        return MessageOutcome::EndSession;
    }
    // createPlugin needs the host, so it is set first; from here on another open is refused, even
    // when the creation below fails.
    host_ = std::make_shared<LoopBrowserHost>(origin->get<std::string>());
    core_ = plugin_.createPlugin(plugin::identity::kMimeType, host_);
    if (core_)
        api_ = core_->getRootJSAPI();
    // This covers both a missing core and a core without a root object.
    if (!api_) {
        refuse(nullptr, "the plug-in made no scriptable object");
        return MessageOutcome::EndSession;
    }
    // The core is told before the ready message goes out, so a page that waits for that message
    // calls a plug-in that already had its notice.
    core_->onPluginReady();
    send_({{"type", "ready"},
           {"members", api_->getMemberNames()},
           {"version", toJson(api_->GetProperty("version").value)}});
    return MessageOutcome::Handled;
}

MessageOutcome HostSession::call(const nlohmann::json& message) {
    const nlohmann::json& id = message.contains("id") ? message["id"] : nlohmann::json();
    if (!isCallId(id))
        return refuse(nullptr, "the call has no valid id");
    const std::int64_t callId = id.get<std::int64_t>();
    // The refusal names no id, because under this one the page would take it for the answer to the
    // earlier call.
    if (used_.contains(callId))
        return refuse(nullptr, "the call id was used before");
    const auto member = message.find("member");
    const auto args = message.find("args");
    if (member == message.end() || !member->is_string() || !api_->HasMethod(member->get<std::string>()))
        return refuse(id, "no such method");
    if (args == message.end() || !args->is_array() || args->size() > kMaxArguments)
        return refuse(id, "the arguments are not a short array");
    pluginkit::VariantList values;
    try {
        for (const auto& arg : *args)
            values.push_back(toVariant(arg));
    } catch (const std::invalid_argument& e) {
        return refuse(id, e.what());
    }
    used_.insert(callId);
    values.push_back(
        pluginkit::JSObjectPtr(std::make_shared<PageCallback>(host_, *this, alive_, callId, true)));
    values.push_back(
        pluginkit::JSObjectPtr(std::make_shared<PageCallback>(host_, *this, alive_, callId, false)));
    // The id must be pending before Invoke: the library may run a callback before Invoke returns,
    // and answer drops any id that is not pending.
    pending_.insert(callId);
    const pluginkit::ScriptResult result = api_->Invoke(member->get<std::string>(), values);
    if (result.failed()) {
        // The refusal is this call's answer, so the id is removed and a callback the library kept
        // sends nothing later.
        pending_.erase(callId);
        return refuse(id, result.error.value_or("the call failed"));
    }
    return MessageOutcome::Handled;
}

// A read is answered before this returns, so its id enters neither pending_ nor used_.
MessageOutcome HostSession::get(const nlohmann::json& message) {
    const nlohmann::json& id = message.contains("id") ? message["id"] : nlohmann::json();
    if (!isCallId(id))
        return refuse(nullptr, "the request has no valid id");
    const auto name = message.find("name");
    if (name == message.end() || !name->is_string() || !api_->HasProperty(name->get<std::string>()))
        return refuse(id, "no such property");
    const pluginkit::ScriptResult result = api_->GetProperty(name->get<std::string>());
    if (result.failed())
        return refuse(id, result.error.value_or("the property cannot be read"));
    send_({{"type", "value"}, {"id", id}, {"value", toJson(result.value)}});
    return MessageOutcome::Handled;
}

void HostSession::answer(std::int64_t id, bool success, const pluginkit::variant& value) {
    // erase returns 1 for the first callback of a call and 0 for any later one, success or error
    // alike, so the second is dropped here.
    if (pending_.erase(id) == 0)
        return;
    send_({{"type", "answer"},
           {"id", id},
           {"outcome", success ? "success" : "error"},
           {"value", toJson(value)}});
}

} // namespace nativehost
