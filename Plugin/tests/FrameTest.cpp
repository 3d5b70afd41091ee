// The plug-in library as a host sees it: identity, members, argument checks, the origin
// allow-list, its log, and a page that leaves while a worker runs.
#include "Plugin/tests/harness/PluginFixture.h"

#include <gtest/gtest.h>

using namespace pluginharness;
using pluginkit::JSObjectPtr;
using pluginkit::Null;
using pluginkit::variant;
using pluginkit::VariantList;
using pluginkit::VariantMap;

namespace {

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class PluginFrame : public PluginFixture {};

} // namespace

TEST_F(PluginFrame, IdentityComesFromTheLibrary) {
    const pluginkit::EntryPoints& entry = library_->entryPoints();
    EXPECT_EQ(entry.version, pluginkit::kEntryPointsVersion);
    EXPECT_EQ(entry.pluginName(), "Havelmoor Zeredira Plugin");
    EXPECT_EQ(entry.pluginDescription("application/x-havelmooruploaderplugin"), "Havelmoor Zeredira Plugin");
    EXPECT_EQ(entry.pluginDescription("application/pdf"), "Unknown Description");
    EXPECT_EQ(entry.mimeDescription(), "application/x-havelmooruploaderplugin::Havelmoor Zeredira Plugin;");
}

TEST_F(PluginFrame, MembersInOrderAndAReadOnlyVersion) {
    pluginkit::JSAPI& api = page_->api();
    EXPECT_EQ(
        api.getMemberNames(),
        (std::vector<std::string>{"toString", "getAttribute", "setAttribute", "value", "valid", "version",
                                  "getDeviceCount", "getDeviceSerialNumbers", "getDeviceList", "clearDevice",
                                  "setDeviceTime", "setDeviceSettings", "getRrData", "getDeviceInformation",
                                  "syncAndClearAllDevices", "restoreDefaultSettings", "writeLog"}));
    EXPECT_EQ(api.Invoke("toString", {}).value, variant("<JSAPI-Auto Javascript Object>"));
    EXPECT_EQ(api.GetProperty("version").value, variant("1.2.4.0"));
    EXPECT_TRUE(api.SetProperty("version", "9.9.9.9").failed());
    EXPECT_EQ(api.GetProperty("version").value, variant("1.2.4.0"));
}

TEST_F(PluginFrame, WrongArgumentsRaiseAScriptErrorAndNoWorkerStarts) {
    addRecorder("HW1234");
    const VariantMap time{{"sec", 0}, {"min", 0},     {"hour", 9}, {"mday", 5},
                          {"mon", 3}, {"year", 2014}, {"wday", 3}};
    struct Case {
        const char* name;
        const char* member;
        VariantList args; // the two callbacks follow
    } cases[] = {
        {"getDeviceCount with three arguments", "getDeviceCount", {"extra"}},
        {"clearDevice without an identifier", "clearDevice", {}},
        {"clearDevice with a list as identifier", "clearDevice", {VariantList{}}},
        {"setDeviceTime with a text as time map", "setDeviceTime", {"HW1234", "09:00"}},
        {"setDeviceTime with a fractional hour", "setDeviceTime", {"HW1234", VariantMap{{"hour", 9.5}}}},
        {"setDeviceSettings with a list", "setDeviceSettings", {"HW1234", VariantList{1}}},
        {"getRrData with a text as measurement list", "getRrData", {"HW1234", "", "7", "0"}},
        {"getRrData with numbers in the list", "getRrData", {"HW1234", "", VariantList{7}, "0"}},
        {"syncAndClearAllDevices with too many", "syncAndClearAllDevices", {time, time}},
    };
    // Only a success callback, where two callbacks are needed.
    EXPECT_EQ(page_->api().Invoke("getDeviceCount", {JSObjectPtr()}).error, "Invalid arguments");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pluginkit::ScriptResult result = page_->tryCall(c.member, c.args);
        EXPECT_TRUE(result.failed());
        EXPECT_EQ(result.error, "Invalid arguments");
    }
    library_->shutdown(); // waits for any worker that might have started
    EXPECT_TRUE(simulator.recorder("HW1234XXXXXX")->received().empty()) << "no call reached the recorder";
}

TEST_F(PluginFrame, NullCallbacksAreAcceptedAndGetNoAnswer) {
    const pluginkit::ScriptResult result = page_->api().Invoke("getDeviceCount", {Null{}, variant()});
    EXPECT_FALSE(result.failed());
    library_->shutdown();
    EXPECT_EQ(page_->host().runPendingCalls(), 0u);
}

TEST_F(PluginFrame, PagesOfOtherOriginsAreRefused) {
    addRecorder("HW1234");
    // A look-alike of the allowed origin is another origin too.
    const std::string service = kServiceOrigin;
    for (const std::string& origin :
         {std::string("https://evil.example"), service + ".evil.example", service + ":8443",
          std::string("http://service.havelmoor.example"), std::string()}) {
        SCOPED_TRACE(origin);
        TestPage foreign(*library_, origin);
        EXPECT_TRUE(foreign.api().GetProperty("version").failed());
        for (const char* member : {"getDeviceCount", "getDeviceList", "writeLog"})
            EXPECT_TRUE(foreign.tryCall(member, {}).failed()) << member;
        EXPECT_TRUE(foreign.tryCall("clearDevice", {"HW1234"}).failed());
        foreign.checkAnswers();
    }
    library_->shutdown();
    EXPECT_TRUE(simulator.recorder("HW1234XXXXXX")->received().empty());
}

TEST_F(PluginFrame, LogHasStartDriverLinesAndExit) {
    addRecorder("HW1234");
    EXPECT_TRUE(page_->run("writeLog", {}).success);
    EXPECT_TRUE(page_->run("getDeviceInformation", {"HW1234"}).success);
    EXPECT_TRUE(page_->run("writeLog", {}).success);
    library_->shutdown();

    const std::string log = logText();
    EXPECT_EQ(occurrences(log, " --- Plugin instance start\r\n"), 1u);
    EXPECT_EQ(occurrences(log, " --- Plugin instance exit\r\n"), 1u);
    // Right after start the driver has nothing to say: the entry is followed by one empty line.
    EXPECT_NE(log.find(" --- driver log\r\n\r\n"), std::string::npos) << log;
    // The reading's trace lines, one per line, under one entry.
    EXPECT_NE(
        log.find(" --- driver log\r\nopen device by serial (hw1234xxxxxx)\r\nget status (hw1234xxxxxx)\r\n"),
        std::string::npos)
        << log;
    EXPECT_EQ(log.find('\n', log.size() - 1), log.size() - 1);
    EXPECT_EQ(log.find("\n\n"), std::string::npos) << "every line break is CR LF";
    EXPECT_EQ(occurrences(log, "test.tmp"), 0u);
    EXPECT_EQ(filesIn(dataFolder("hw2_log")), std::vector<std::string>{"hw2_log.txt"});
}

TEST_F(PluginFrame, EveryInitialisationLeavesAStartAndAnExit) {
    library_->shutdown();
    ASSERT_EQ(library_->initialize(), 1);
    library_->shutdown();
    const std::string log = logText();
    EXPECT_EQ(occurrences(log, "Plugin instance start"), 2u);
    EXPECT_EQ(occurrences(log, "Plugin instance exit"), 2u);
    EXPECT_LT(log.find("Plugin instance exit"), log.rfind("Plugin instance start"));
}

TEST_F(PluginFrame, APageThatLeavesGetsNoAnswerAndTheEndWaitsForTheWorker) {
    auto recorder = addRecorder("HW1234");
    hw2sim::Faults stall;
    stall.stallOn = 'f';
    recorder->setFaults(stall);
    page_->call("getDeviceInformation", {"HW1234"});
    page_->leave();
    // The end of the library's use waits for the worker, whose driver lines then reach the log.
    library_->shutdown();
    const std::string log = logText();
    const auto exit = log.find("Plugin instance exit");
    const auto status = log.find("get status (hw1234xxxxxx)");
    ASSERT_NE(status, std::string::npos) << log;
    EXPECT_LT(status, exit);
    // checkAnswers (TearDown): the dropped answer never reached the page.
}

TEST_F(PluginFrame, CallsAfterTheEndOfTheLibrarysUseAreRefused) {
    auto recorder = addRecorder("HW1234");
    library_->shutdown();
    const pluginkit::ScriptResult result = page_->tryCall("clearDevice", {"HW1234"});
    EXPECT_TRUE(result.failed());
    EXPECT_TRUE(recorder->received().empty()) << "no worker runs after the driver was brought down";
}
