/*
 * Checks how the page's arguments become typed values before any measurement is read. Merge gap
 * text is handled leniently, with unusable text turning into 0, while a malformed measurement
 * request throws. Requests may carry their numbers as numbers or as text.
 */
#include "Plugin/RrDataRetrieval.h"

#include <gtest/gtest.h>

using namespace plugin;
using pluginkit::JSObjectPtr;
using pluginkit::ValueObject;
using pluginkit::VariantMap;

TEST(RrDataRetrieval, MergeGapText) {
    struct Case {
        const char* text;
        std::int64_t gap;
    } cases[] = {
        {"5000", 5000},
        {"-1", -1},
        {"+7", 7},
        {"0", 0},
        {"", 0},
        {"abc", 0},
        {"1.5", 0},
        {" 5", 0},
        {"5 ", 0},
        {"99999999999999999999", 0},
        {"86400000", 86400000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The whole text must be an integer that fits 64 bits; a space, a fraction or an overflow
        // gives 0, the same as "0". Negative values pass through unchanged.
        EXPECT_EQ(mergeGapFromText(c.text), c.gap);
    }
}

TEST(RrDataRetrieval, RequestsFromPageObjects) {
    const auto object = [](VariantMap properties) -> JSObjectPtr {
        return std::make_shared<ValueObject>(std::move(properties));
    };
    const auto requests = requestsFromPage({object({{"guid", 7}, {"startTime", 1394010422000.0}}),
                                            object({{"guid", "8"}, {"startTime", "1394010500000"}})});
    ASSERT_EQ(requests.size(), 2u);
    // Order is kept, and the text form of the second object yields the same types as the first.
    EXPECT_EQ(requests[0].guid, 7);
    EXPECT_EQ(requests[0].startTime, 1394010422000);
    EXPECT_EQ(requests[1].guid, 8);
    EXPECT_EQ(requests[1].startTime, 1394010500000);

    struct Case {
        const char* name;
        JSObjectPtr element;
    } bad[] = {
        {"no guid", object({{"startTime", 1}})},
        {"no start", object({{"guid", 1}})},
        {"guid not a number", object({{"guid", "seven"}, {"startTime", 1}})},
        {"guid beyond 32 bits", object({{"guid", 4294967296LL}, {"startTime", 1}})},
        {"start with a fraction", object({{"guid", 1}, {"startTime", 1.5}})},
        {"null element", nullptr},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        // Each bad element is passed alone, so the throw can only come from it. 4294967296 is 2 to
        // the power 32 and would become 0 if cut to 32 bits.
        EXPECT_ANY_THROW(requestsFromPage({c.element}));
    }
}
