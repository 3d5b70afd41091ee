// The plug-in object of one page element, in-process.
#include "Plugin/HavelmoorUploaderPlugin.h"
#include "platform/pluginkit/testing/RecordingFunction.h"

#include <gtest/gtest.h>

using namespace pluginkit;

TEST(PluginObject, EventsAreLeftToTheBrowser) {
    const auto plugin = std::make_shared<plugin::HavelmoorUploaderPlugin>();
    plugin->setHost(std::make_shared<BrowserHost>("https://service.havelmoor.example"));
    PluginWindow window;
    PluginEventSource elsewhere;
    MouseDownEvent down;
    MouseUpEvent up;
    MouseMoveEvent move;
    AttachedEvent attached;
    DetachedEvent detached;
    PluginEvent other(EventKind::Other);
    // Each event kind is offered twice, once from a window and once from a plain event source, and
    // the answer must be false both times, so the result depends on neither the kind nor the
    // sender.
    for (PluginEvent* event :
         {static_cast<PluginEvent*>(&down), static_cast<PluginEvent*>(&up), static_cast<PluginEvent*>(&move),
          static_cast<PluginEvent*>(&attached), static_cast<PluginEvent*>(&detached), &other}) {
        EXPECT_FALSE(plugin->HandleEvent(*event, window));
        EXPECT_FALSE(plugin->HandleEvent(*event, elsewhere));
    }
    EXPECT_FALSE(plugin->isWindowless()) << "always a window of its own";
}

TEST(PluginObject, OneScriptableObjectAndNothingLeftForThePageAfterwards) {
    const auto host = std::make_shared<BrowserHost>("https://service.havelmoor.example");
    auto plugin = std::make_shared<plugin::HavelmoorUploaderPlugin>();
    plugin->setHost(host);
    const auto api = plugin->getRootJSAPI();
    ASSERT_NE(api, nullptr);
    // A second request must return the same object as the first, because state set on one would
    // otherwise be missing from the other.
    EXPECT_EQ(plugin->getRootJSAPI(), api);

    const auto callback = std::make_shared<pluginkit::testing::RecordingFunction>(host);
    // Nothing runs the host's pending calls between this call and the reset below, so a call still
    // queued would have to be dropped, not delivered.
    callback->InvokeAsync("", {1});
    // Only the plug-in's reference is released here; host, api and callback are still held by the
    // test.
    plugin.reset();
    EXPECT_EQ(host->runPendingCalls(), 0u) << "the page objects the host kept for the element are freed";
    EXPECT_FALSE(host->isShutDown());
}
