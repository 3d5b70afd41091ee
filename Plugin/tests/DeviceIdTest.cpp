#include "Plugin/DeviceId.h"

#include <gtest/gtest.h>

using namespace plugin;

TEST(DeviceId, PageIdentifiersReachTheDriverPaddedAndLowerCased) {
    struct Case {
        const char* page;
        const char* driver;
    } cases[] = {
        {"ABC", "abcxxxxxxxxx"},
        {"AB12CD34EF56GH", "ab12cd34ef56gh"}, // longer ones are not cut
        {"", "xxxxxxxxxxxx"},
        {"HW1234", "hw1234xxxxxx"},
        {"hw1234abcdef", "hw1234abcdef"},
        {"Äb", "\xC3\x84"
               "bxxxxxxxxx"}, // only A to Z change; the two bytes of Ä count as two
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(normalizeDeviceId(c.page), c.driver);
    }
}

TEST(DeviceId, DriverSlotsReachThePageUpperCasedWithoutPadding) {
    struct Case {
        const char* slot;
        std::optional<std::string> page;
    } cases[] = {
        {"hw2a1xxxxxxx", "HW2A1"},
        {"hw2x1234xxxx", "HW2X1234"}, // an inner x stays
        {"hw1234abcdef", "HW1234ABCDEF"},
        {"xxxxxxxxxxxx", std::nullopt},
        {"hw1", std::nullopt}, // three characters or fewer
        {"", std::nullopt},
        {"hw12", "HW12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(pageSerialFromSlot(c.slot), c.page);
    }
    // What the page lists comes back to the driver's form.
    EXPECT_EQ(normalizeDeviceId(*pageSerialFromSlot("hw1234xxxxxx")), "hw1234xxxxxx");
}
