/*
 * Drives a small sample API by member name, as a page would. Its constructor registers the
 * members; a call converts the arguments, runs the member and returns a ScriptResult with a value
 * or an error. Failures are therefore read from failed() and error instead of being caught as
 * exceptions.
 */
#include "platform/pluginkit/JSAPIAuto.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace pluginkit;

namespace {

class Sample : public JSAPIAuto {
public:
    Sample() : JSAPIAuto("<sample>") {
        // Only a getter is given, which leaves the property read-only for the script. The order of
        // these registrations is the order in which getMemberNames lists them.
        registerProperty("version", make_property(this, &Sample::version));
        registerMethod("store", make_method(this, &Sample::store));
        registerMethod("fail", make_method(this, &Sample::fail));
    }

    // Counts the runs of store, so a test can tell a refused call from one that ran.
    int entered = 0;
    std::string storedText;
    std::map<std::string, int> storedMap;

private:
    std::string version() { return "1.0"; }
    void store(const std::string& text, const std::map<std::string, int>& map) {
        ++entered;
        storedText = text;
        storedMap = map;
    }
    void fail() { throw std::runtime_error("device gone"); }
};

} // namespace

TEST(JSAPIAuto, StandardMembersComeFirstThenOwnInOrder) {
    Sample api;
    EXPECT_EQ(api.getMemberNames(), (std::vector<std::string>{"toString", "getAttribute", "setAttribute",
                                                              "value", "valid", "version", "store", "fail"}));
    EXPECT_TRUE(api.HasMethod("store"));
    EXPECT_FALSE(api.HasMethod("version"));
    EXPECT_TRUE(api.HasProperty("version"));
    EXPECT_EQ(api.Invoke("toString", {}).value, variant("<sample>"));
    EXPECT_EQ(api.GetProperty("value").value, variant("<sample>"));
    EXPECT_EQ(api.GetProperty("valid").value, variant(true));
    // An attribute set here is read back by its name; one that was never set, such as size, reads
    // as undefined.
    EXPECT_FALSE(api.Invoke("setAttribute", {"colour", "blue"}).failed());
    EXPECT_EQ(api.Invoke("getAttribute", {"colour"}).value, variant("blue"));
    EXPECT_EQ(api.Invoke("getAttribute", {"size"}).value, variant());
}

TEST(JSAPIAuto, ArgumentsAreCountedAndConvertedBeforeTheMemberRuns) {
    struct Case {
        const char* name;
        VariantList args;
        bool accepted;
    } cases[] = {
        {"text and map", {"HW1", VariantMap{{"hour", 10}}}, true},
        {"number for the text", {12, VariantMap{}}, true},
        {"too few", {"HW1"}, false},
        {"too many", {"HW1", VariantMap{}, 3}, false},
        {"text for the map", {"HW1", "map"}, false},
        {"map value that is no number", {"HW1", VariantMap{{"hour", "ten"}}}, false},
        {"list for the text", {VariantList{}, VariantMap{}}, false},
    };
    // The number 12 is accepted because it converts to the text "12". The text "ten" holds no
    // number, which spoils its map and with it the whole call.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sample api;
        const ScriptResult result = api.Invoke("store", c.args);
        EXPECT_EQ(result.failed(), !c.accepted);
        // Even when the first argument converts and only the second fails, the member must not
        // have been entered.
        EXPECT_EQ(api.entered, c.accepted ? 1 : 0);
        if (!c.accepted) {
            EXPECT_EQ(result.error, "Invalid arguments");
        }
    }
}

TEST(JSAPIAuto, ReadOnlyPropertyKeepsItsValue) {
    Sample api;
    const ScriptResult assignment = api.SetProperty("version", "9.9");
    EXPECT_TRUE(assignment.failed());
    EXPECT_EQ(api.GetProperty("version").value, variant("1.0"));
    // Assigning to a name that was never registered fails as well; it does not create a property.
    EXPECT_TRUE(api.SetProperty("unknown", 1).failed());
}

TEST(JSAPIAuto, FailuresBecomeScriptErrorsOfTheCall) {
    Sample api;
    // The message of the exception thrown inside the member becomes the error of the call.
    EXPECT_EQ(api.Invoke("fail", {}).error, "device gone");
    EXPECT_TRUE(api.Invoke("missing", {}).failed());
    // Methods and properties do not stand in for each other: a property cannot be invoked, nor a
    // method read.
    EXPECT_TRUE(api.Invoke("version", {}).failed());
    EXPECT_TRUE(api.GetProperty("store").failed());
}
