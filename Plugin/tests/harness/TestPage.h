#pragma once

#include "Plugin/tests/harness/PluginLibrary.h"
#include "platform/pluginkit/testing/RecordingFunction.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace pluginharness {

// The analysis service's origin, which the library is built to allow.
inline constexpr const char* kServiceOrigin = "https://service.havelmoor.example";

// A page that embeds the plug-in: a browser host whose main-thread queue this (the test's) thread
// runs, the element's plug-in object and scriptable object, and every call the page made.
class TestPage {
public:
    struct Call {
        std::string member;
        std::shared_ptr<pluginkit::testing::RecordingFunction> onSuccess;
        std::shared_ptr<pluginkit::testing::RecordingFunction> onError;
        // The kit accepted the call and the page was still shown when the answer ran.
        bool answerExpected = false;
    };
    using CallPtr = std::shared_ptr<Call>;

    struct Answer {
        bool success = false;
        pluginkit::variant value;
        // The answer's argument as the map or list it must be (empty when it is not).
        const pluginkit::VariantMap& map() const;
        const pluginkit::VariantList& list() const;
    };

    explicit TestPage(const PluginLibrary& library, const std::string& origin = kServiceOrigin);
    ~TestPage();
    TestPage(const TestPage&) = delete;
    TestPage& operator=(const TestPage&) = delete;

    // The page calls the member with its arguments followed by a success and an error callback.
    // tryCall gives the kit's result; call also fails the test when the kit refused the call.
    pluginkit::ScriptResult tryCall(const std::string& member, pluginkit::VariantList args,
                                    CallPtr* made = nullptr);
    CallPtr call(const std::string& member, pluginkit::VariantList args);
    // Runs the main-thread queue until the call is answered; fails the test after the timeout.
    Answer await(const CallPtr& call, std::chrono::seconds timeout = std::chrono::seconds(60));
    Answer run(const std::string& member, pluginkit::VariantList args) { return await(call(member, args)); }

    pluginkit::JSAPI& api() { return *api_; }
    pluginkit::BrowserHost& host() { return *host_; }

    // The page is left: the host shuts down and the plug-in object goes.
    void leave();
    // After the library has waited for its workers: runs what is still queued and checks that
    // every accepted call was answered exactly once, with one argument, on the main thread, and
    // that no refused call, and no call still unanswered when the page was left, was answered.
    void checkAnswers();

private:
    std::shared_ptr<pluginkit::BrowserHost> host_;
    std::shared_ptr<pluginkit::PluginCore> plugin_;
    std::shared_ptr<pluginkit::JSAPI> api_;
    std::vector<CallPtr> calls_;
};

} // namespace pluginharness
