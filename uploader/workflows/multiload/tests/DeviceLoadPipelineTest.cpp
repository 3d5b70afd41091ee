/*
 * Checks the pure functions of the load pipeline, without recorders, windows or a service. The
 * helpers build logs in the two forms these functions take: as listed, with start and end, and as
 * read, with a duration and series. The tests then follow a log's way: chosen by default, turned
 * into an upload element, filtered against what the person holds, and named on disk. Limits are
 * tested on both sides where they decide.
 */
#include "workflows/multiload/DeviceLoadPipeline.h"

#include "webservice/ServerRecords.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace multiload;
using testing::ElementsAre;

namespace {

TDateTime at(int hour, int minute, int second = 0) {
    return TDateTime::encode(2024, 3, 5, hour, minute, second);
}

NewHartwatchLog listed(std::uint32_t id, TDateTime start, TDateTime end) {
    NewHartwatchLog log;
    log.id = id;
    log.start = start;
    log.end = end;
    return log;
}

// The end equals the start on purpose, so the length can come from durationMs alone. The two beats
// do not add up to that duration either.
std::unique_ptr<NewHartwatchLog> read(std::uint32_t id, TDateTime start, std::int64_t durationMs,
                                      bool withSamples = false) {
    auto log = std::make_unique<NewHartwatchLog>(listed(id, start, start));
    log->durationMs = durationMs;
    log->rr->assign({800, 810});
    if (withSamples) {
        log->is14Bit = true;
        log->gRange = 4;
        log->accInterval = 0.02;
        log->acc16->push_back({1, 2, 3});
    }
    return log;
}

std::vector<std::int64_t> durations(const std::vector<IbiDataElement>& elements) {
    std::vector<std::int64_t> values;
    for (const IbiDataElement& e : elements)
        values.push_back(e.duration);
    return values;
}

} // namespace

// Two minutes is the shortest length taken: 120 s is chosen and 119 s is not.
TEST(DeviceLoadPipeline, DefaultSelectionTakesLongEnoughLogsWithValidStarts) {
    // The comparison is strict, so a log starting exactly at 0:00 is invalid; the third case fails
    // by this although it lasts an hour.
    const auto validStart = [](TDateTime start) {
        return start.toMilliseconds() > at(0, 0).toMilliseconds();
    };
    struct Case {
        const char* name;
        NewHartwatchLog log;
        bool chosen;
    };
    const Case cases[] = {
        {"two minutes", listed(1, at(9, 0), at(9, 2)), true},
        {"a second short", listed(2, at(9, 0), at(9, 1, 59)), false},
        {"invalid start", listed(3, at(0, 0), at(1, 0)), false},
        {"long", listed(4, at(10, 0), at(18, 0)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each log is tried alone, so a selection holds one entry or none.
        const auto selection = defaultSelection({c.log}, validStart);
        EXPECT_EQ(selection.size(), c.chosen ? 1u : 0u);
        if (c.chosen) {
            EXPECT_EQ(selection.front(), (SelectedLog{c.log.id, c.log.start}));
        }
    }
}

TEST(DeviceLoadPipeline, ElementsTakeTheChosenStartAndShareTheReadSeries) {
    std::vector<std::unique_ptr<NewHartwatchLog>> logs;
    logs.push_back(read(7, at(9, 0), 130000, true));
    logs.push_back(read(8, at(10, 0), 140000));
    // Log 8 is left out of the selection on purpose: it still yields an element, with its own
    // start.
    const std::vector<SelectedLog> selection = {{7, at(11, 30)}};

    const auto elements = elementsFromLogs(logs, selection);

    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].start.toMilliseconds(), at(11, 30).toMilliseconds()); // edited
    EXPECT_EQ(elements[1].start.toMilliseconds(), at(10, 0).toMilliseconds());  // own start
    // Compares the handles, not the beats: the element shares the series with the log it came
    // from.
    EXPECT_EQ(elements[0].rr, logs[0]->rr);
    EXPECT_EQ(elements[0].acc16Samples, logs[0]->acc16);
    EXPECT_TRUE(elements[0].acc16bit);
    EXPECT_EQ(elements[0].gScale, 4);
    EXPECT_FALSE(elements[1].acc16bit);
    // A log without samples gives an empty series to look into, not a null one.
    EXPECT_TRUE(elements[1].acc16Samples->empty());
}

TEST(DeviceLoadPipeline, FilterDropsHeldAndShortElementsAndKeepsOrder) {
    RriHeader held;
    held.dataSum = 300000;
    held.startTime = at(1, 0); // unrelated start: the duration alone decides
    const std::vector<RriHeader*> headers = {&held};
    std::vector<IbiDataElement> elements(5);
    // In turn: kept, exactly the minimum, 1 ms too short, as long as the held measurement, and
    // negative.
    const std::int64_t lengths[] = {500000, 120000, 119999, 300000, -5};
    for (std::size_t i = 0; i < elements.size(); ++i)
        elements[i].duration = lengths[i];

    EXPECT_THAT(durations(filterUploaded(elements, LoadedMeasurements(&headers))),
                ElementsAre(500000, 120000));
    // With no headers nothing counts as held, so 300000 stays while the two short ones are still
    // dropped.
    EXPECT_THAT(durations(filterUploaded(elements, LoadedMeasurements(nullptr))),
                ElementsAre(500000, 120000, 300000));
}

TEST(DeviceLoadPipeline, StatisticsNeedBothCounts) {
    struct Case {
        int count;
        std::uint32_t seconds;
        bool sends;
    };
    // The last case pairs a negative count with the largest 32-bit number of seconds: a count
    // below 1 blocks sending however large the other value is.
    for (const Case& c :
         {Case{12, 3600, true}, Case{0, 3600, false}, Case{12, 0, false}, Case{-1, 4294967295u, false}}) {
        SCOPED_TRACE(c.count);
        RecorderLoadItem item;
        item.lifetimeMeasurements = c.count;
        item.usageSeconds = c.seconds;
        EXPECT_EQ(sendsStatistics(item), c.sends);
    }
}

TEST(DeviceLoadPipeline, DestinationIsAFolderAndAPlainPrefix) {
    struct Case {
        QString path;
        std::optional<QString> folder;
        QString prefix;
    };
    // A path needs a folder and a last part that can begin a file name, so a trailing slash, "."
    // and ".." yield nothing. CON alone passes because the files add text to it, as in
    // CON_05_03_2024, which is no device name; CON.x stays one. The characters 0x0A and 0x85 are
    // control characters.
    const Case cases[] = {
        {"/data/group/firstname_lastname", QString("/data/group"), "firstname_lastname"},
        {"/top", QString("/"), "top"},
        {"/data/group/", std::nullopt, {}},
        {"/data/group/..", std::nullopt, {}},
        {"/data/group/.", std::nullopt, {}},
        {"/data/group/a\\b", std::nullopt, {}},
        {QString("/data/a") + QChar(0x0A) + "b", std::nullopt, {}},
        {"prefix-only", std::nullopt, {}},
        // Names Windows takes for a stream or a device; a trailing dot is followed by more.
        {"/data/group/a:b", std::nullopt, {}},
        {"/data/group/CON.x", std::nullopt, {}},
        {"/data/group/nul .y", std::nullopt, {}},
        {"/data/group/Aho.", QString("/data/group"), "Aho."},
        {"/data/group/CON", QString("/data/group"), "CON"},
        {QString("/data/a") + QChar(0x85) + "b", std::nullopt, {}},
        // A fullwidth solidus is a letter: the files stay in the folder on both systems.
        {"/data/group/..\uff0f..\uff0ftyped-b", QString("/data/group"), "..\uff0f..\uff0ftyped-b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto destination = destinationOf(c.path);
        // Must stop the test on a mismatch, since the folder expected below is read without a
        // further check.
        ASSERT_EQ(destination.has_value(), c.folder.has_value());
        if (destination) {
            EXPECT_EQ(destination->folder, *c.folder);
            EXPECT_EQ(destination->prefix, c.prefix);
        }
    }
    EXPECT_EQ(defaultDestination("/home/a/files"), "/home/a/files/firstname_lastname");
}

TEST(DeviceLoadPipeline, PlaceholdersAreSubstitutedWithoutFormats) {
    EXPECT_EQ(fillPlaceholders("Current device: %s (%d/%d)", "HW1", {2, 3}), "Current device: HW1 (2/3)");
    // Inserted text is not searched again: the %d that came in as the name stays, and 5 goes to
    // the one in the format.
    EXPECT_EQ(fillPlaceholders("%s %d", "%d", {5}), "%d 5");
    EXPECT_EQ(fillPlaceholders("no placeholder", "x", {1}), "no placeholder");
    // Values are used from left to right; a placeholder left without a value stays in the text.
    EXPECT_EQ(fillPlaceholders("%d and %d", "", {7}), "7 and %d");
}

TEST(DeviceLoadPipeline, StartTimeOfFallsBackToTheLogsOwn) {
    const std::vector<SelectedLog> selection = {{1, at(8, 0)}, {2, at(9, 0)}};
    EXPECT_EQ(startTimeOf(selection, 2, at(1, 0)).toMilliseconds(), at(9, 0).toMilliseconds());
    // Id 3 is not in the selection, so the fallback 1:00 comes back.
    EXPECT_EQ(startTimeOf(selection, 3, at(1, 0)).toMilliseconds(), at(1, 0).toMilliseconds());
}
