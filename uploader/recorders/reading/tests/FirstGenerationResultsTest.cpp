/*
 * Checks how first-generation logs turn into results: the time zone correction, the log list, the
 * elements made from ticked rows and the builder that can merge them. Logs are built from RR
 * intervals whose sum is their duration, and the service's headers are matched by duration, not by
 * start. The list is made from the logs first; its ticks and edited starts then decide what
 * elementsFromTickedLogs takes from those same logs.
 */
#include "recorders/reading/FirstGenerationResults.h"

#include "recorders/reading/ReadResults.h"
#include "testsupport/ListedLogs.h"
#include "testsupport/ServerHeaders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testsupport::readHartwatchLog;

namespace {

TDateTime at(int hour, int minute, int second = 0) {
    return TDateTime::encode(2014, 3, 5, hour, minute, second);
}

// RR intervals adding up to the given duration: 1000 ms beats and the rest as the last one.
std::vector<std::uint16_t> lasting(std::int64_t durationMs) {
    std::vector<std::uint16_t> rr(std::size_t(durationMs / 1000), 1000);
    // A whole number of seconds gets no extra beat, which would be a zero interval. 119999 ms
    // gives 119 beats of 1000 and a last one of 999.
    if (durationMs % 1000 != 0)
        rr.push_back(std::uint16_t(durationMs % 1000));
    return rr;
}

} // namespace

TEST(FirstGenerationResultsTest, TimeZoneCorrectionFromTheRecorderText) {
    struct Case {
        const char* text;
        int bias;
        std::optional<int> correction;
    };
    // The correction is the recorder's offset plus the computer's bias, in minutes: -0530 with a
    // bias of 60 gives -330 + 60 = -270. An empty text gives 0 whatever the bias, while anything
    // but a sign and four digits gives no value.
    const Case cases[] = {
        // A recorder two hours east of UTC read on a UTC computer: starts move two hours later.
        {"+0200", 0, 120},           {"+0200", -120, 0},         {"-0530", 60, -270},
        {"+0000", -60, -60},         {"+1245", 0, 765},          {"", -120, 0},
        {"0200", 0, std::nullopt},   {"02000", 0, std::nullopt}, {"*0200", 0, std::nullopt},
        {"+02:0", 0, std::nullopt},  {"+02a0", 0, std::nullopt}, {"+020", 0, std::nullopt},
        {"+02000", 0, std::nullopt}, {" +020", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(timeZoneCorrectionMinutes(QString::fromLatin1(c.text), c.bias), c.correction);
    }
}

TEST(FirstGenerationResultsTest, RowsInRecorderOrderWithLoadedByDurationAndResets) {
    struct Case {
        const char* name;
        std::int64_t durationMs;
        bool noEnd;
        bool loaded;
        bool tickable;
    };
    // The two-minute limit is inclusive: 120000 ms can be ticked, 119999 ms cannot.
    const Case cases[] = {
        {"one ms short of two minutes", 119999, false, false, false},
        {"exactly two minutes", 120000, false, false, true},
        {"duration the service holds", 600000, false, true, false},
        {"reset while recording", 300000, true, false, true},
    };
    std::vector<std::unique_ptr<HartwatchLog>> logs;
    int index = 1;
    for (const Case& c : cases) {
        // Later logs start earlier: the list keeps the recorder's order all the same.
        logs.push_back(readHartwatchLog(index, at(12 - index, 0), lasting(c.durationMs), c.noEnd));
        ++index;
    }
    testsupport::ServerHeaders headers;
    // No log starts at 01:00, so the 600000 ms log can only be recognised by its length.
    headers.add(at(1, 0), 600000);
    for (const bool online : {true, false}) {
        SCOPED_TRACE(online ? "online" : "offline");
        // Without headers nothing counts as loaded, so the 600000 ms log gets its tick box back in
        // the offline round.
        const LoadedMeasurements loaded(online ? &headers.list : nullptr);
        const LogList list = LogList::forFirstGeneration(logs, loaded);
        ASSERT_EQ(list.size(), std::size(cases));
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.name);
            const LogRow& row = list.row(i);
            EXPECT_EQ(row.id, i + 1);
            EXPECT_EQ(row.listedDurationMs, c.durationMs);
            EXPECT_EQ(row.noEnd, c.noEnd);
            EXPECT_EQ(row.loaded, online && c.loaded);
            EXPECT_EQ(row.tickable, c.tickable || (!online && c.loaded));
            EXPECT_EQ(row.ticked, row.tickable);
        }
        EXPECT_TRUE(list.hasTooShort());
    }
}

TEST(FirstGenerationResultsTest, TickedLogsBecomeElementsSortedByTheirShownStarts) {
    std::vector<std::unique_ptr<HartwatchLog>> logs;
    logs.push_back(readHartwatchLog(1, at(10, 0), lasting(180000)));
    logs.push_back(readHartwatchLog(2, at(9, 0), lasting(240000)));
    logs.push_back(readHartwatchLog(3, at(8, 0), lasting(300000)));
    LogList list = LogList::forFirstGeneration(logs, LoadedMeasurements());
    // Rows are addressed from 0, so this leaves out the log with index 2.
    list.setTicked(1, false);
    list.editStart(0, at(7, 30, 5)); // the user moved the first log before the third
    const std::vector<IbiDataElement> elements = elementsFromTickedLogs(logs, list);

    // The moved log at 07:30:05 now comes before the third log at 08:00, so the elements are logs
    // 1 and 3 in that order.
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].start.toMilliseconds(), at(7, 30, 5).toMilliseconds());
    EXPECT_EQ(elements[0].duration, 180000);
    EXPECT_EQ(elements[0].rr, logs[0]->rr) << "the series is shared, not copied";
    EXPECT_EQ(elements[1].start.toMilliseconds(), at(8, 0).toMilliseconds());
    EXPECT_EQ(elements[1].rr, logs[2]->rr);
    // This generation has no acceleration data, but the sample vectors must still exist: they are
    // empty, not null.
    EXPECT_TRUE(elements[1].acc16Samples->empty());
    EXPECT_TRUE(elements[1].acc8Samples->empty());

    // The recorder's own start stays: a correction is the list's alone.
    EXPECT_EQ(logs[0]->start.toMilliseconds(), at(10, 0).toMilliseconds());
}

// The first-generation window refuses rather than drops: the builder keeps what is loaded.
TEST(FirstGenerationResultsTest, BuilderKeepsLoadedResultsForTheRefusal) {
    struct Case {
        const char* name;
        bool merge;
        std::int64_t heldDuration;
        std::size_t results;
        bool loaded;
    };
    // Two logs of 3 and 4 minutes, the second starting a minute after the first ends.
    const std::int64_t merged = 180000 + 60000 + 240000;
    // In the last case the held 240000 ms is the second log's own length, so that log is listed as
    // loaded and left out. Only the 180000 ms log reaches the builder, and merging one log changes
    // nothing.
    const Case cases[] = {
        {"kept apart, nothing held", false, 1, 2, false},
        {"merged, the merge held", true, merged, 1, true},
        {"merged, nothing held", true, 1, 1, false},
        {"a log held is never ticked", true, 240000, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ServerHeaders headers;
        headers.add(at(1, 0), c.heldDuration);
        const LoadedMeasurements loaded(&headers.list);
        std::vector<std::unique_ptr<HartwatchLog>> logs;
        logs.push_back(readHartwatchLog(1, at(8, 0), lasting(180000)));
        logs.push_back(readHartwatchLog(2, at(8, 4), lasting(240000)));
        ResultBuilder builder;
        builder.input = elementsFromTickedLogs(logs, LogList::forFirstGeneration(logs, loaded));
        builder.merge = c.merge;
        // TDateTime counts in days, so this is five minutes. The gap from 08:03 to 08:04 is well
        // inside it, and the logs merge when merging is on.
        builder.limit = TDateTime(5.0 / 1440);
        builder.loaded = loaded;
        builder.filter = ResultFilter::KeepAll;
        builder.start();
        // The builder works in the background, so its results and dropped lists are read only
        // after this wait.
        builder.waitFor();
        ASSERT_EQ(builder.results.size(), c.results);
        EXPECT_EQ(anyResultLoaded(builder.results, loaded), c.loaded);
        // With KeepAll a loaded result stays among the results and is not moved to the dropped
        // ones.
        EXPECT_TRUE(builder.dropped.loaded.empty());
    }
}
