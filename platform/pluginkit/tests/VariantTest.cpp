/*
 * Checks the conversion rules of variant against tables of values and against page objects. A
 * conversion gives a value or raises bad_variant_cast, which a helper turns into an empty optional
 * so that refusals can sit in the same tables as results. Later tests cover maps and lists
 * converted element by element, object references, and equality, which does not convert.
 */
#include "platform/pluginkit/Variant.h"

#include "platform/pluginkit/JSObject.h"

#include <gtest/gtest.h>
#include <optional>

using namespace pluginkit;

namespace {

// Catches bad_variant_cast alone, so an exception of another type still fails the test.
template <class T> std::optional<T> tryConvert(const variant& v) {
    try {
        return v.convert_cast<T>();
    } catch (const bad_variant_cast&) {
        return std::nullopt;
    }
}

} // namespace

TEST(Variant, ConvertsToText) {
    struct Case {
        const char* name;
        variant value;
        std::optional<std::string> expected;
    } cases[] = {
        {"text", "HW1234", "HW1234"},
        {"whole number", 50, "50"},
        {"negative whole number", -13, "-13"},
        {"whole real number", 50.0, "50"},
        {"real number", 1.5, "1.5"},
        {"true", true, "true"},
        {"false", false, "false"},
        {"null", Null{}, std::nullopt},
        {"undefined", variant(), std::nullopt},
        {"list", VariantList{1}, std::nullopt},
        {"map", VariantMap{{"a", 1}}, std::nullopt},
    };
    // The real number 50.0 gives "50", the same text as the integer 50. Null and undefined are
    // refused, not rendered as words.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tryConvert<std::string>(c.value), c.expected);
    }
}

TEST(Variant, ConvertsToIntegers) {
    struct Case {
        const char* name;
        variant value;
        std::optional<std::int64_t> as64;
        std::optional<int> as32;
    } cases[] = {
        {"whole number", 7, 7, 7},
        {"whole real number", 1393997222000.0, 1393997222000, std::nullopt},
        {"real number with a fraction", 1.5, std::nullopt, std::nullopt},
        {"decimal text", "-42", -42, -42},
        {"decimal text with plus", "+42", 42, 42},
        {"text with a fraction", "1.5", std::nullopt, std::nullopt},
        {"text with letters", "12ab", std::nullopt, std::nullopt},
        {"empty text", "", std::nullopt, std::nullopt},
        {"sign only", "-", std::nullopt, std::nullopt},
        {"two signs", "+-1", std::nullopt, std::nullopt},
        {"text beyond 64 bits", "9223372036854775808", std::nullopt, std::nullopt},
        {"beyond 32 bits", 2147483648LL, 2147483648LL, std::nullopt},
        {"real number beyond 64 bits", 1e30, std::nullopt, std::nullopt},
        {"boolean", true, std::nullopt, std::nullopt},
        {"null", Null{}, std::nullopt, std::nullopt},
    };
    // Each value is asked for in both widths. 2147483648 is one above the largest 32-bit integer,
    // so it converts to 64 bits only; 9223372036854775808 is one above the largest 64-bit integer
    // and is refused by both.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tryConvert<std::int64_t>(c.value), c.as64);
        EXPECT_EQ(tryConvert<int>(c.value), c.as32);
    }
}

TEST(Variant, MapsComeFromMapsAndFromPageObjects) {
    // One value is a number and the other a decimal text, so the same map can be converted to
    // integers (10 and 30) or to texts ("10" and "30").
    const VariantMap properties{{"hour", 10}, {"min", "30"}};
    const auto page = std::make_shared<ValueObject>(properties);
    const std::map<std::string, int> expected{{"hour", 10}, {"min", 30}};

    EXPECT_EQ(variant(properties).convert_cast<VariantMap>(), properties);
    // The properties keep their own kinds here, so min is still the text "30"; only the conversion
    // to a map of int makes it 30.
    EXPECT_EQ(variant(page).convert_cast<VariantMap>(), properties);
    EXPECT_EQ((variant(page).convert_cast<std::map<std::string, int>>()), expected);
    EXPECT_EQ((variant(properties).convert_cast<std::map<std::string, std::string>>()),
              (std::map<std::string, std::string>{{"hour", "10"}, {"min", "30"}}));
    EXPECT_FALSE(tryConvert<VariantMap>(variant("text")));
    // An empty reference has no properties to read and is refused; it does not count as an empty
    // map.
    EXPECT_FALSE(tryConvert<VariantMap>(variant(JSObjectPtr())));
    // One value that does not convert spoils the whole map.
    EXPECT_FALSE((tryConvert<std::map<std::string, int>>(VariantMap{{"hour", 10}, {"min", VariantList{}}})));
}

TEST(Variant, PageObjectReferences) {
    const auto page = std::make_shared<ValueObject>(VariantMap{});
    // The result refers to the very same object, not to a copy of its properties.
    EXPECT_EQ(variant(page).convert_cast<JSObjectPtr>(), page);
    EXPECT_EQ(variant(Null{}).convert_cast<JSObjectPtr>(), nullptr);
    EXPECT_EQ(variant().convert_cast<JSObjectPtr>(), nullptr);
    // Only null and undefined give an empty reference; a number or a text is refused.
    EXPECT_FALSE(tryConvert<JSObjectPtr>(variant(3)));
    EXPECT_FALSE(tryConvert<JSObjectPtr>(variant("function")));

    // An object handed over by value keeps its properties and is no function.
    const auto byValue = variant(VariantMap{{"guid", 7}}).convert_cast<JSObjectPtr>();
    // Stops the test on an empty reference, which the lines below would dereference.
    ASSERT_NE(byValue, nullptr);
    EXPECT_EQ(byValue->GetProperty("guid"), variant(7));
    // A name that the map did not hold reads as undefined.
    EXPECT_EQ(byValue->GetProperty("startTime"), variant());
    EXPECT_ANY_THROW(byValue->Invoke("", {}));

    // The list mixes both forms: the map becomes a new object holding guid, while the reference
    // still leads to page.
    const auto list = variant(VariantList{VariantMap{{"guid", 1}}, JSObjectPtr(page)})
                          .convert_cast<std::vector<JSObjectPtr>>();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->GetProperty("guid"), variant(1));
    EXPECT_EQ(list[1], page);
    EXPECT_FALSE(tryConvert<std::vector<JSObjectPtr>>(variant(VariantList{1, 2})));
    // Even an empty map is refused where a list is wanted.
    EXPECT_FALSE(tryConvert<std::vector<JSObjectPtr>>(variant(VariantMap{})));
}

TEST(Variant, EqualityIsByKindAndValue) {
    EXPECT_EQ(variant(VariantMap{{"a", VariantList{1, "x"}}}),
              variant(VariantMap{{"a", VariantList{1, "x"}}}));
    // 1 and 1.0 differ because one is stored as an integer and the other as a real number,
    // although both convert to the text "1".
    EXPECT_NE(variant(1), variant(1.0));
    EXPECT_NE(variant("1"), variant(1));
    EXPECT_NE(variant(Null{}), variant());
    // Entries follow the key order of the map, and of the two values only the text is quoted.
    EXPECT_EQ(variant(VariantMap{{"n", 2}, {"s", "t"}}).describe(), "{n: 2, s: \"t\"}");
}
