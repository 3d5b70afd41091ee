/*
 * Plays the part of a web page that calls the plug-in and collects its answers. Each call gets its
 * own pair of recording callbacks and is kept in one list, so the answers can be checked at the
 * end. Answers arrive through the host's queue, which runs only when the test's thread pumps it in
 * await or checkAnswers.
 */
#include "Plugin/tests/harness/TestPage.h"

#include "Plugin/PluginIdentity.h"

#include <gtest/gtest.h>

using pluginkit::testing::RecordingFunction;

namespace pluginharness {

const pluginkit::VariantMap& TestPage::Answer::map() const {
    // The static map lets a reference be returned even when the value has another kind.
    static const pluginkit::VariantMap empty;
    return value.is(pluginkit::VariantKind::Map) ? value.asMap() : empty;
}

const pluginkit::VariantList& TestPage::Answer::list() const {
    static const pluginkit::VariantList empty;
    return value.is(pluginkit::VariantKind::List) ? value.asList() : empty;
}

TestPage::TestPage(const PluginLibrary& library, const std::string& origin)
    : host_(std::make_shared<pluginkit::BrowserHost>(origin)) {
    plugin_ = library.entryPoints().createPlugin(plugin::identity::kMimeType, host_);
    if (plugin_)
        api_ = plugin_->getRootJSAPI();
    EXPECT_NE(api_, nullptr) << "the library made no scriptable object";
}

TestPage::~TestPage() {
    leave();
}

pluginkit::ScriptResult TestPage::tryCall(const std::string& member, pluginkit::VariantList args,
                                          CallPtr* made) {
    auto call = std::make_shared<Call>();
    call->member = member;
    call->onSuccess = std::make_shared<RecordingFunction>(host_);
    call->onError = std::make_shared<RecordingFunction>(host_);
    args.push_back(pluginkit::JSObjectPtr(call->onSuccess));
    args.push_back(pluginkit::JSObjectPtr(call->onError));
    if (made)
        *made = call;
    // The call is listed before it is made, so a refused call is also checked for having had no
    // answer.
    calls_.push_back(call);
    if (!api_)
        return pluginkit::ScriptResult::failure("the page has gone");
    const pluginkit::ScriptResult result = api_->Invoke(member, args);
    call->answerExpected = !result.failed();
    return result;
}

TestPage::CallPtr TestPage::call(const std::string& member, pluginkit::VariantList args) {
    CallPtr call;
    const pluginkit::ScriptResult result = tryCall(member, std::move(args), &call);
    EXPECT_FALSE(result.failed()) << member << ": " << result.error.value_or("");
    return call;
}

TestPage::Answer TestPage::await(const CallPtr& call, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (call->onSuccess->callCount() + call->onError->callCount() == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        // The short wait makes the loop look at the deadline again at least about every 50 ms,
        // even if nothing is queued.
        host_->waitForCalls(std::chrono::milliseconds(50));
        host_->runPendingCalls();
    }
    const bool success = call->onSuccess->callCount() > 0;
    const auto calls = success ? call->onSuccess->calls() : call->onError->calls();
    if (calls.empty()) {
        ADD_FAILURE() << call->member << " was not answered";
        return {};
    }
    EXPECT_EQ(calls[0].args.size(), 1u) << call->member;
    return {success, calls[0].args.empty() ? pluginkit::variant() : calls[0].args[0]};
}

void TestPage::leave() {
    // A second call does nothing, so the destructor may follow an explicit leave.
    if (!plugin_)
        return;
    host_->shutdown();
    // Answers that had not run are dropped with the host's queue.
    for (const CallPtr& call : calls_) {
        // Calls answered earlier keep their expectation and are still checked for exactly one
        // answer.
        if (call->onSuccess->callCount() + call->onError->callCount() == 0)
            call->answerExpected = false;
    }
    api_.reset();
    plugin_.reset();
}

void TestPage::checkAnswers() {
    host_->runPendingCalls();
    for (const CallPtr& call : calls_) {
        SCOPED_TRACE(call->member);
        std::vector<RecordingFunction::Call> answers = call->onSuccess->calls();
        const auto errors = call->onError->calls();
        // Both callbacks count together: one success plus one error makes two answers and fails
        // the check.
        answers.insert(answers.end(), errors.begin(), errors.end());
        if (!call->answerExpected) {
            EXPECT_TRUE(answers.empty());
            continue;
        }
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(answers[0].onMainThread);
        EXPECT_EQ(answers[0].args.size(), 1u);
    }
}

} // namespace pluginharness
