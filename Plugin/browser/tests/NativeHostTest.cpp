/*
 * Checks the two helpers that deal with messages too large for one frame: the scanner that finds a
 * call's id in text that is not parsed, and the splitter that sends a long text as several JSON
 * pieces. The scanner takes text in chunks and is then asked for id(). The splitter hands its
 * pieces to a callback, whose result decides whether it goes on. Both run on strings in memory,
 * without a pipe or a browser.
 */
#include "Plugin/browser/host/CallIdScanner.h"
#include "Plugin/browser/host/MessagePieces.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace nativehost {
namespace {

struct IdCase {
    const char* name;
    std::string text;
    std::optional<std::int64_t> id;
};

// Fed whole and one character at a time, as a skipped message comes.
TEST(CallIdScanner, FindsTheOuterIdOfWhatCannotBeParsed) {
    // An id counts once something after its digits has shown that the number is complete:
    // `"id":9,` gives 9 although the text breaks off later, while a text that ends in `"id":12`
    // gives nothing, since more digits could follow.
    const std::vector<IdCase> cases = {
        {"a call", R"({"type":"call","id":17,"member":"clearDevice","args":["a"]})", 17},
        {"id last, blanks around", R"({"args":["x"] , "id" :  42 })", 42},
        {"lone surrogate before the id", R"({"args":["\ud800"],"id":5})", 5},
        {"cut short after the id", R"({"type":"call","id":9,"args":["abc)", 9},
        {"cut short in the id", R"({"type":"call","id":12)", std::nullopt},
        {"id inside the arguments only", R"({"args":[{"id":3}],"member":"x"})", std::nullopt},
        {"an id as a value, not a key", R"({"member":"id","args":["id",{"id":4}],"id":6})", 6},
        {"quotes and braces inside texts", R"({"args":["\"}{,\"id\":1","\\"],"id":7})", 7},
        {"the first outer id counts", R"({"id":8,"id":9})", 8},
        {"id as text", R"({"id":"8"})", std::nullopt},
        {"id as a fraction", R"({"id":8.5})", std::nullopt},
        {"id as a list", R"({"id":[8]})", std::nullopt},
        {"no object", R"([{"id":8}])", std::nullopt},
        {"invalid bytes", "{\"type\":\"\xff\",\"id\":11}", 11},
        {"a long key that starts with id", R"({"identifier":1,"id":2})", 2},
    };
    for (const auto& c : cases) {
        CallIdScanner whole;
        whole.feed(c.text);
        EXPECT_EQ(whole.id(), c.id) << c.name;
        CallIdScanner bytewise;
        for (const char ch : c.text)
            bytewise.feed(std::string_view(&ch, 1));
        EXPECT_EQ(bytewise.id(), c.id) << c.name << " (fed a character at a time)";
    }
}

// Every piece fits its frame, all but the last say so, and their texts join to the message, also
// when escapes fall at the edges of pieces.
TEST(MessagePieces, JoinToTheMessageAndEachFitsAFrame) {
    constexpr std::size_t kFrame = 200;
    // Escaped in JSON, a quote or backslash takes two characters and \x01 takes six, so pieces
    // measured by their raw text would outgrow the 200-byte frame.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"plain", nlohmann::json{{"value", std::string(1000, 'A')}}.dump()},
        {"all quotes and backslashes", std::string(777, '"') + std::string(333, '\\')},
        {"control characters", std::string(300, '\x01')},
        {"one piece", "{}"},
        {"mixed", nlohmann::json{{"a", std::string(150, 'x') + "\"\\" + std::string(150, 'y')}}.dump()},
    };
    for (const auto& testCase : cases) {
        const auto& [name, text] = testCase;
        std::vector<nlohmann::json> pieces;
        const char* caseName = name;
        ASSERT_TRUE(sendInPieces(text, kFrame, [&pieces, caseName, kFrame](const std::string& piece) {
            EXPECT_LE(piece.size(), kFrame) << caseName;
            pieces.push_back(nlohmann::json::parse(piece));
            return true;
        })) << name;
        std::string joined;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i]["type"], "piece") << name;
            // A text that fits one piece, such as "{}", has its last piece at index 0.
            EXPECT_EQ(pieces[i]["last"], i + 1 == pieces.size()) << name;
            joined += pieces[i]["text"].get<std::string>();
        }
        EXPECT_EQ(joined, text) << name;
    }
}

TEST(MessagePieces, StopsWhereSendingFails) {
    int sent = 0;
    // The callback returns true for the first piece (1 < 2) and false for the second (2 < 2), so
    // there must be no third call.
    EXPECT_FALSE(sendInPieces(std::string(1000, 'a'), 100, [&](const std::string&) { return ++sent < 2; }));
    EXPECT_EQ(sent, 2);
}

} // namespace
} // namespace nativehost
