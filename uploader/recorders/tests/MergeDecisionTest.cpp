/*
 * Checks when mergeAsDecided puts its question and what it then does with the logs and the stored
 * option. FakeMergeOptions supplies the option value and catches a write, a callback plays the
 * user and counts the questions, and the size of the result shows whether two logs became one.
 */
#include "recorders/MergeDecision.h"

#include "MergeTestLogs.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace merge_test;

class FakeMergeOptions : public MergeOptions {
public:
    explicit FakeMergeOptions(int use) : use(use) {}
    // Five minutes as a fraction of a day; the table test expects it back as 5 * 60 * 1000 =
    // 300000 ms.
    TDateTime mergeTimeLimit() override { return TDateTime(5.0 / 1440.0); }
    int useMergeTool() override { return use; }
    // The write goes to stored and leaves use alone, so no write (nullopt) can be told from a
    // write.
    void setUseMergeTool(int value) override { stored = value; }

    int use;
    std::optional<int> stored;
};

struct DecisionCase {
    int useMergeTool;
    MergeAnswer answer;
    bool asked;
    bool merged;
    std::optional<int> stored;
};

TEST(MergeDecisionTest, Table) {
    // Only 0 asks. 1 merges unasked, and the other values, 5 and -1 included, keep the logs apart
    // unasked. A remembered answer is stored as 1 for merging and 2 for not merging.
    const std::vector<DecisionCase> cases = {
        {0, {true, false}, true, true, std::nullopt},
        {0, {false, false}, true, false, std::nullopt},
        {0, {true, true}, true, true, 1},
        {0, {false, true}, true, false, 2},
        {1, {false, false}, false, true, std::nullopt},
        {2, {true, true}, false, false, std::nullopt},
        {5, {true, true}, false, false, std::nullopt},
        {-1, {true, true}, false, false, std::nullopt},
    };
    for (const DecisionCase& c : cases) {
        FakeMergeOptions options(c.useMergeTool);
        int questions = 0;
        std::optional<TDateTime> askedLimit;
        const auto results = mergeAsDecided(mergeableLogs(), options, [&](TDateTime limit) {
            ++questions;
            askedLimit = limit;
            return c.answer;
        });
        const auto label = ::testing::Message() << "UseMergeTool " << c.useMergeTool << " answer "
                                                << c.answer.merge << " remember " << c.answer.remember;
        EXPECT_EQ(questions, c.asked ? 1 : 0) << label;
        EXPECT_EQ(results.size(), c.merged ? 1u : 2u) << label;
        EXPECT_EQ(options.stored, c.stored) << label;
        if (askedLimit) {
            EXPECT_EQ(askedLimit->toMilliseconds(), 300000) << label;
        }
    }
}

TEST(MergeDecisionTest, NothingMergeableAsksNothing) {
    for (int use : {0, 1, 2}) {
        FakeMergeOptions options(use);
        int questions = 0;
        // The first log ends after 60 s and the second starts at 3600 s: a gap of 59 minutes,
        // beyond the limit of five.
        const auto logs = std::vector<IbiDataElement>{log(0, 60000), log(3600000, 60000)};
        const auto results = mergeAsDecided(logs, options, [&](TDateTime) {
            ++questions;
            return MergeAnswer{true, true};
        });
        EXPECT_EQ(questions, 0);
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0].rr, logs[0].rr);
        EXPECT_FALSE(options.stored);
    }
}

} // namespace
