/*
 * Checks how a log list is built from the logs a recorder lists, the headers a service holds and
 * an earlier choice, and how its rows react to ticking, shifting and editing. Table-driven tests
 * build a fresh list per case through one of two factories: forReading, which ticks every row it
 * can, or forSelection, which ticks only what was chosen before. The helpers supply fixed dates,
 * headers and a stopped clock. That clock is one static object shared by the start checks, and its
 * reference time is set again whenever a check is made.
 */
#include "recorders/reading/LogList.h"

#include "recorders/reading/ReadResults.h"
#include "recorders/reading/WholeErase.h"
#include "shell/common/TCommon.h"
#include "testsupport/ListedLogs.h"
#include "webservice/ServerRecords.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;

namespace {

using testsupport::listedLog;

TDateTime at(int year, int month, int day, int hour, int minute, int second = 0, int ms = 0) {
    return TDateTime::encode(year, month, day, hour, minute, second, ms);
}

// The service's headers as it sends them: starts through epoch milliseconds.
struct Headers {
    // Owns the headers, while list holds raw pointers to them in the same order, in the form
    // LoadedMeasurements takes by address. Keep the object in scope for as long as the list under
    // test is used.
    std::vector<std::unique_ptr<RriHeader>> owned;
    std::vector<RriHeader*> list;

    void add(TDateTime start, std::int64_t dataSum = 1) {
        auto header = std::make_unique<RriHeader>();
        header->startTime = TDateTime(start.value() + 1e-12); // what an epoch round trip leaves
        header->dataSum = dataSum;
        list.push_back(header.get());
        owned.push_back(std::move(header));
    }
};

const TDateTime noon = at(2024, 3, 5, 12, 0);

// The object is built on the first call and then reused, so a later call with another reference
// time also changes the answers of checks handed out earlier.
TCommon& clockAt(TDateTime reference) {
    // A stopped local clock: the reference clock stands still too.
    static TCommon common([] { return TDateTime(45000.0); });
    common.setReferenceTime(reference);
    return common;
}

// Whole milliseconds compare exactly, so a tiny fraction left in a day value cannot upset
// ElementsAre.
std::vector<std::int64_t> milliseconds(const std::vector<TDateTime>& times) {
    std::vector<std::int64_t> ms;
    for (const TDateTime& time : times)
        ms.push_back(time.toMilliseconds());
    return ms;
}

LogList::StartCheck validity() {
    TCommon& common = clockAt(at(2024, 3, 10, 12, 0));
    // Capturing by reference holds after the return because clockAt hands out a function-local
    // static.
    return [&common](TDateTime start) { return common.isValidStartTime(start); };
}

} // namespace

TEST(LogListTest, RowsGetTickBoxesWhenLongEnoughAndNotLoaded) {
    struct Case {
        const char* name;
        std::int64_t durationMs;
        std::int64_t headerOffsetMs; // header start minus log start; none when < -1e9
        bool online;
        bool loaded;
        bool tickable;
    };
    // The limit for a tick box is 120000 ms, inclusive. A header counts only when its start falls
    // on the same millisecond: an offset of 1 already leaves the log tickable.
    const Case cases[] = {
        {"one ms short of two minutes", 119999, -2'000'000'000, true, false, false},
        {"exactly two minutes", 120000, -2'000'000'000, true, false, true},
        {"header with the same start", 600000, 0, true, true, false},
        {"header a millisecond later", 600000, 1, true, false, true},
        {"header a second earlier", 600000, -1000, true, false, true},
        {"offline: headers are not consulted", 600000, 0, false, false, true},
        {"short and loaded", 60000, 0, true, true, false},
        {"ends before it starts", -3600000, -2'000'000'000, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Headers headers;
        // The cases without a header use -2'000'000'000, which falls below this bound; real
        // offsets such as -1000 lie above it.
        if (c.headerOffsetMs > -1'000'000'000)
            headers.add(TDateTime::fromMilliseconds(noon.toMilliseconds() + c.headerOffsetMs));
        // A null list stands for being offline. Nothing is marked as loaded then, even though the
        // offline case has a header with the same start.
        const LoadedMeasurements loaded(c.online ? &headers.list : nullptr);
        const LogList list = LogList::forReading({listedLog(7, noon, c.durationMs)}, loaded);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list.row(0).loaded, c.loaded);
        EXPECT_EQ(list.row(0).tickable, c.tickable);
        EXPECT_EQ(list.row(0).ticked, c.tickable);
        EXPECT_EQ(list.row(0).listedDurationMs, c.durationMs);
        EXPECT_EQ(list.row(0).endsBeforeStart, c.durationMs < 0);
        // A negative duration does not count as too short. The -3600000 case is reported through
        // endsBeforeStart alone, though it gets no tick box either.
        EXPECT_EQ(list.hasTooShort(), c.durationMs >= 0 && c.durationMs < 120000);
    }
}

// A recorder can only be erased whole: every listed log but those this read stored keeps it
// whole, under the reason the box gives for it.
TEST(LogListTest, LogsNotStoredByTheirReason) {
    const auto hour = [](int h) { return at(2024, 3, 5, h, 0); };
    Headers headers;
    headers.add(hour(10));
    // One log for each fate: 8:00 is stored, 9:00 is too short, 10:00 matches the header, 11:00
    // gets unticked below and 12:00 ends before it starts.
    LogList list = LogList::forReading({listedLog(1, hour(8), 600000), listedLog(2, hour(9), 60000),
                                        listedLog(3, hour(10), 600000), listedLog(4, hour(11), 600000),
                                        listedLog(5, hour(12), -600000)},
                                       LoadedMeasurements(&headers.list));
    list.setTicked(3, false); // 11:00
    DroppedResults dropped;
    // Given out of order on purpose: the expected list below has 13:00 before 14:00, so the result
    // must be sorted by start and not just appended.
    dropped.tooShort = {hour(14), hour(13)};
    dropped.loaded = {hour(7)};

    // Rows and dropped results are merged by reason. The loaded row at 10:00 joins the dropped
    // 7:00 under onService, the rest go to notSaved, and 8:00 appears in neither.
    const reading::KeptLogs kept = reading::logsNotStored(list, dropped);
    EXPECT_THAT(milliseconds(kept.notSaved),
                ElementsAre(hour(9).toMilliseconds(), hour(11).toMilliseconds(), hour(12).toMilliseconds(),
                            hour(13).toMilliseconds(), hour(14).toMilliseconds()));
    EXPECT_THAT(milliseconds(kept.onService),
                ElementsAre(hour(7).toMilliseconds(), hour(10).toMilliseconds()));
    EXPECT_FALSE(kept.empty());

    const LogList stored = LogList::forReading({listedLog(1, hour(8), 600000)}, {});
    EXPECT_TRUE(reading::logsNotStored(stored, {}).empty());
    // With the too short ones gone, the single 7:00 result is left, and that alone must keep the
    // recorder from counting as fully stored.
    dropped.tooShort.clear();
    EXPECT_FALSE(reading::logsNotStored(stored, dropped).empty()) << "a result dropped as loaded";
}

TEST(LogListTest, ReadingListIsSortedByStartAndTicksOnlyTickableRows) {
    LogList list =
        LogList::forReading({listedLog(3, at(2024, 3, 5, 14, 0), 600000),
                             listedLog(1, at(2024, 3, 5, 9, 0), 60000), listedLog(2, noon, 600000)},
                            {});
    EXPECT_THAT(list.tickedIds(), ElementsAre(2, 3));
    // The span runs from the first ticked start to the last ticked end, gaps included: two hours
    // from noon to 14:00 plus the last log's ten minutes, 7800000 ms.
    EXPECT_EQ(list.tickedSpanMs(), 2 * 3600000 + 600000); // noon to 14:10
    EXPECT_EQ(list.row(0).id, 1u);
    // Row 0 is the 60000 ms log, so the request is ignored and its id stays out of tickedIds
    // below. setAllTicked skips it in the same way.
    list.setTicked(0, true); // no tick box
    list.setTicked(1, false);
    EXPECT_THAT(list.tickedIds(), ElementsAre(3));
    EXPECT_EQ(list.tickedSpanMs(), 600000);
    list.setAllTicked(true);
    EXPECT_THAT(list.tickedIds(), ElementsAre(2, 3));
    // Depends on the listed durations and not on the ticks.
    EXPECT_TRUE(list.hasTooShort());
    list.setAllTicked(false);
    EXPECT_TRUE(list.tickedIds().empty());
    EXPECT_EQ(list.tickedSpanMs(), 0);
}

TEST(LogListTest, TimeZoneShiftTwiceGivesBackTheFirstStarts) {
    // Starts with milliseconds and ends that are not whole seconds apart survive any number of
    // corrections and their undoing.
    const std::vector<NewHartwatchLog> logs = {listedLog(1, at(2024, 3, 5, 9, 0, 1, 999), 123457),
                                               listedLog(2, at(2024, 3, 5, 23, 30, 59, 1), 7200001)};
    // Minutes to add to each start, in both directions and with a part of an hour. With -780 the
    // 9:00 log lands at 20:00 on the day before, so crossing midnight is covered too.
    for (const int bias : {-120, 0, 330, 720, -780}) {
        SCOPED_TRACE(bias);
        LogList list = LogList::forReading(logs, {});
        // A copy, not a reference, because the rows change with every shift below.
        const std::vector<LogRow> first = list.rows();
        list.shiftStarts(bias);
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list.row(i).startMs, first[i].startMs + bias * 60000);
            EXPECT_EQ(list.row(i).end().toMilliseconds(), first[i].end().toMilliseconds() + bias * 60000);
        }
        // Each round goes back to the first starts and out again, so the loop ends on the shifted
        // times and the last call undoes them. Any rounding would add up over the rounds and break
        // the exact comparison.
        for (int round = 0; round < 50; ++round) {
            list.shiftStarts(-bias);
            list.shiftStarts(bias);
        }
        list.shiftStarts(-bias);
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list.row(i).startMs, first[i].startMs);
            EXPECT_EQ(list.row(i).end().toMilliseconds(), first[i].end().toMilliseconds());
        }
    }
}

TEST(LogListTest, AnEditedStartKeepsTheListedDurationAfterACorrection) {
    LogList list = LogList::forReading({listedLog(1, noon, 3600000)}, {});
    list.shiftStarts(-120);
    // The edit replaces the shifted start of 10:00 instead of adding to it. The end follows from
    // the listed hour, giving 9:00.
    list.editStart(0, at(2024, 3, 6, 8, 0));
    EXPECT_EQ(list.row(0).end().toMilliseconds(), at(2024, 3, 6, 9, 0).toMilliseconds());
    EXPECT_EQ(list.row(0).listedDurationMs, 3600000);
}

TEST(LogListTest, StartValidity) {
    struct Case {
        const char* name;
        TDateTime start;
        bool valid;
    };
    // Both bounds are exclusive. With the reference clock at 10 March 12:00, a start must be later
    // than 2008-01-01 00:00 and earlier than 11 March 12:00.
    const Case cases[] = {
        {"2008-01-01 00:00 is not after the earliest start", at(2008, 1, 1, 0, 0), false},
        {"a millisecond later", at(2008, 1, 1, 0, 0, 0, 1), true},
        {"within a day after the reference clock", at(2024, 3, 11, 11, 59), true},
        {"a day after the reference clock", at(2024, 3, 11, 12, 0), false},
        {"the recorder's unreadable clock", at(2000, 1, 1, 0, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second log is valid in every case, so the list's answer depends on the first one
        // alone.
        LogList list = LogList::forReading({listedLog(1, c.start, 600000), listedLog(2, noon, 600000)}, {});
        // Looked up by id because sorting moves the log: a start in 2008 comes before noon on 5
        // March, one on 11 March after it.
        const std::size_t row = *list.indexOf(1);
        EXPECT_EQ(list.allStartsValid(validity()), c.valid);
        EXPECT_EQ(list.invalidStarts(validity())[row], !c.valid);
        // forReading takes no start check, so a row with an invalid start is ticked as well and
        // counts here until it is unticked.
        EXPECT_EQ(list.tickedStartsValid(validity()), c.valid);
        list.setTicked(row, false);
        EXPECT_TRUE(list.tickedStartsValid(validity()));
        list.setTicked(row, true);
        list.editStart(row, at(2024, 3, 1, 10, 0));
        EXPECT_TRUE(list.allStartsValid(validity()));
    }
}

TEST(LogListTest, SelectionShowsChosenStartsAndMarksLoadedByTheRecordersStart) {
    struct Case {
        const char* name;
        std::vector<SelectedLog> selection;
        bool headerAtOwnStart;
        bool headerAtChosenStart;
        TDateTime shown;
        bool tickable;
        bool ticked;
    };
    const TDateTime corrected = at(2024, 3, 5, 10, 0);
    // The recorder's own start, noon, decides whether a log is loaded, while the chosen start
    // decides what is shown. An invalid chosen start is still shown with a tick box, but unticked,
    // so it has to be ticked again by hand.
    const Case cases[] = {
        {"not chosen", {}, false, false, noon, true, false},
        {"chosen as listed", {{4, noon}}, false, false, noon, true, true},
        {"chosen with a corrected start", {{4, corrected}}, false, false, corrected, true, true},
        {"chosen with an invalid start",
         {{4, at(2008, 1, 1, 0, 0)}},
         false,
         false,
         at(2008, 1, 1, 0, 0),
         true,
         false},
        {"loaded by the recorder's start", {{4, corrected}}, true, false, corrected, false, false},
        {"a header at the corrected start does not count",
         {{4, corrected}},
         false,
         true,
         corrected,
         true,
         true},
        {"another log's pair", {{5, corrected}}, false, false, noon, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Headers headers;
        if (c.headerAtOwnStart)
            headers.add(noon);
        if (c.headerAtChosenStart)
            headers.add(corrected);
        const LoadedMeasurements loaded(&headers.list);
        LogList list = LogList::forSelection({listedLog(4, noon, 600000)}, loaded, c.selection, validity());
        EXPECT_EQ(list.row(0).start().toMilliseconds(), c.shown.toMilliseconds());
        EXPECT_EQ(list.row(0).tickable, c.tickable);
        EXPECT_EQ(list.row(0).ticked, c.ticked);
    }
}

TEST(LogListTest, SelectionIsSortedByShownStartAndReturnsTheTickedPairs) {
    const std::vector<NewHartwatchLog> logs = {listedLog(1, at(2024, 3, 5, 9, 0), 600000),
                                               listedLog(2, noon, 600000)};
    // The chosen start moves log 1 from 9:00 to 13:00, which puts it behind log 2.
    LogList list = LogList::forSelection(logs, {}, {{1, at(2024, 3, 5, 13, 0)}, {2, noon}}, validity());
    EXPECT_EQ(list.row(0).id, 2u);
    EXPECT_THAT(list.tickedSelection(),
                ElementsAre(SelectedLog{2, noon}, SelectedLog{1, at(2024, 3, 5, 13, 0)}));
    // Editing does not sort again: log 1 now starts first but stays in row 1, so row numbers
    // remain usable after an edit.
    list.editStart(1, at(2024, 3, 5, 8, 0));
    EXPECT_THAT(list.tickedSelection(),
                ElementsAre(SelectedLog{2, noon}, SelectedLog{1, at(2024, 3, 5, 8, 0)}));
}
