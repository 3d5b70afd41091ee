/*
 * Checks how logs read from a recorder become the results a user can load. elementsFromReadLogs
 * turns each log into an element with the start shown in the list, and filterResults then removes
 * from the vector what the server already holds or what is too short, returning the dropped starts
 * under their reason. droppedResultsMessageId picks a text from what is left and what was dropped,
 * so it has to be asked after the filter. ResultBuilder runs merging and filtering on its own
 * thread, so its fields are set before start() and its results read after waitFor().
 */
#include "recorders/reading/ReadResults.h"

#include "webservice/ServerRecords.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;

namespace {

// All times fall on one fixed day, so comparing two of them compares the time of day.
TDateTime at(int hour, int minute, int second = 0) {
    return TDateTime::encode(2024, 3, 5, hour, minute, second);
}

// The interval series is left as constructed; a test that needs intervals fills e.rr itself.
IbiDataElement element(TDateTime start, std::int64_t durationMs) {
    IbiDataElement e;
    e.start = start;
    e.duration = durationMs;
    return e;
}

// The end is always one hour after the start, whatever the intervals add up to. A test can
// therefore tell a duration taken from the intervals from one taken from start and end.
std::unique_ptr<NewHartwatchLog> readLog(std::uint32_t id, TDateTime start, std::vector<std::uint16_t> rr) {
    auto log = std::make_unique<NewHartwatchLog>();
    log->id = id;
    log->start = start;
    log->end = start + TDateTime(1.0 / 24);
    *log->rr = std::move(rr);
    log->durationMs = rrSum(*log->rr);
    return log;
}

std::vector<std::int64_t> durations(const std::vector<IbiDataElement>& results) {
    std::vector<std::int64_t> out;
    for (const IbiDataElement& e : results)
        out.push_back(e.duration);
    return out;
}

} // namespace

// The limit is two minutes and inclusive: 120000 ms stays, 119999 ms goes. A result that is both
// short and on the server counts once, as loaded. Texts 24 to 26 apply while something is left and
// 21 to 23 when nothing is; reading nothing at all shares text 22 with "all loaded", and no drop
// gives an empty id.
TEST(ReadResultsTest, FilterDropsLoadedAndTooShortAndTellsWhich) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> durations;
        std::vector<std::int64_t> dataSums; // empty: offline
        // Decides whether the filter gets the list or a null pointer. With true, an empty dataSums
        // is still a list, one that holds nothing.
        bool online;
        std::vector<std::int64_t> kept;
        int tooShort;
        int loaded;
        const char* message;
    };
    const Case cases[] = {
        {"nothing dropped", {120000, 300000}, {}, true, {120000, 300000}, 0, 0, ""},
        {"some short", {119999, 300000}, {}, true, {300000}, 1, 0, "form_dezuriv_reader_text24"},
        {"some loaded", {200000, 300000}, {300000}, true, {200000}, 0, 1, "form_dezuriv_reader_text25"},
        {"some short, some loaded",
         {1000, 200000, 300000},
         {300000},
         true,
         {200000},
         1,
         1,
         "form_dezuriv_reader_text26"},
        {"all short", {1000, 119999}, {}, true, {}, 2, 0, "form_dezuriv_reader_text21"},
        {"all loaded", {300000}, {300000}, true, {}, 0, 1, "form_dezuriv_reader_text22"},
        {"all short or loaded", {1000, 300000}, {300000}, true, {}, 1, 1, "form_dezuriv_reader_text23"},
        {"nothing read", {}, {}, true, {}, 0, 0, "form_dezuriv_reader_text22"},
        {"a short log's duration on the server counts as loaded",
         {1000},
         {1000},
         true,
         {},
         0,
         1,
         "form_dezuriv_reader_text22"},
        {"offline keeps what the server holds", {300000}, {300000}, false, {300000}, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Owns the headers, since the list given to the filter holds bare pointers; it must live
        // until filterResults returns.
        std::vector<std::unique_ptr<RriHeader>> owned;
        std::vector<RriHeader*> headers;
        for (std::int64_t sum : c.dataSums) {
            owned.push_back(std::make_unique<RriHeader>());
            owned.back()->dataSum = sum;
            // No result starts at 01:00, so a match here can come from the duration alone and not
            // from the start.
            owned.back()->startTime = at(1, 0);
            headers.push_back(owned.back().get());
        }
        std::vector<IbiDataElement> results;
        // Each result starts a minute after the one before, so sorting by start leaves the order
        // of the table and kept can be compared element by element.
        int minute = 0;
        for (std::int64_t d : c.durations)
            results.push_back(element(at(10, minute++), d));
        const DroppedResults dropped =
            filterResults(results, LoadedMeasurements(c.online ? &headers : nullptr));
        EXPECT_EQ(durations(results), c.kept);
        EXPECT_EQ(dropped.tooShort.size(), std::size_t(c.tooShort));
        EXPECT_EQ(dropped.loaded.size(), std::size_t(c.loaded));
        // results.size() is the count after filtering. With {1000, 300000} and nothing loaded it
        // would be 1, which selects a "some short" text rather than an "all short" one.
        EXPECT_EQ(droppedResultsMessageId(results.size(), dropped), QString::fromLatin1(c.message));
    }
}

// The erase after a read names the dropped results by their starts, each under its reason.
TEST(ReadResultsTest, FilterTellsWhereEachDroppedResultStarts) {
    RriHeader held;
    held.dataSum = 300000;
    const std::vector<RriHeader*> headers{&held};
    // The starts are deliberately out of order. The two short results are expected as 12:00, then
    // 08:00, so the dropped starts keep the order of reading and are not sorted.
    std::vector<IbiDataElement> results = {element(at(12, 0), 1000), element(at(9, 0), 300000),
                                           element(at(10, 0), 200000), element(at(8, 0), 119999)};
    const DroppedResults dropped = filterResults(results, LoadedMeasurements(&headers));
    EXPECT_THAT(durations(results), ElementsAre(200000));
    const auto milliseconds = [](const std::vector<TDateTime>& starts) {
        std::vector<std::int64_t> ms;
        for (const TDateTime& start : starts)
            ms.push_back(start.toMilliseconds());
        return ms;
    };
    EXPECT_THAT(milliseconds(dropped.tooShort),
                ElementsAre(at(12, 0).toMilliseconds(), at(8, 0).toMilliseconds()));
    EXPECT_THAT(milliseconds(dropped.loaded), ElementsAre(at(9, 0).toMilliseconds()));
}

TEST(ReadResultsTest, FilterSortsTheKeptResultsByStart) {
    // All three are long enough, so none is dropped. By start the durations run 300000, 400000,
    // 200000, which is neither rising nor falling, so a sort by duration would fail.
    std::vector<IbiDataElement> results = {element(at(12, 0), 200000), element(at(9, 0), 300000),
                                           element(at(10, 0), 400000)};
    // An empty LoadedMeasurements stands for no server list, as when offline.
    filterResults(results, {});
    EXPECT_THAT(durations(results), ElementsAre(300000, 400000, 200000));
}

// The logs are read in the opposite order to the list, so a start can be found by id but not by
// position. The elements keep the order of reading.
TEST(ReadResultsTest, ElementsTakeTheShownStartAndShareTheSeries) {
    std::vector<NewHartwatchLog> listed(2);
    listed[0].id = 1;
    listed[0].start = at(9, 0);
    listed[0].end = at(10, 0);
    listed[1].id = 2;
    listed[1].start = at(11, 0);
    listed[1].end = at(12, 0);
    LogList list = LogList::forReading(listed, {});
    // Moves the listed starts back by 120 minutes: 11:00 becomes 09:00 and 09:00 becomes 07:00.
    // The read logs keep their unshifted starts, so the expected values can come from the list
    // alone.
    list.shiftStarts(-120);

    std::vector<std::unique_ptr<NewHartwatchLog>> read;
    read.push_back(readLog(2, at(11, 0), {800, 810}));
    read.push_back(readLog(1, at(9, 0), {700}));
    // Acceleration data is set on the first log only; the second shows what an element gets when a
    // log has none.
    read[0]->is14Bit = true;
    read[0]->gRange = 8;
    read[0]->accInterval = 0.02;
    read[0]->acc16->assign(3, AccData16bit{1, 2, 3});

    const std::vector<IbiDataElement> elements = elementsFromReadLogs(read, list);
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].start.toMilliseconds(), at(9, 0).toMilliseconds());
    EXPECT_EQ(elements[1].start.toMilliseconds(), at(7, 0).toMilliseconds());
    // 800 + 810, not the hour between start and end.
    EXPECT_EQ(elements[0].duration, 1610);
    // Compares the pointers, not the contents: the element must refer to the log's own series, not
    // to a copy.
    EXPECT_EQ(elements[0].rr, read[0]->rr);
    EXPECT_EQ(elements[0].acc16Samples, read[0]->acc16);
    EXPECT_TRUE(elements[0].acc16bit);
    EXPECT_EQ(elements[0].gScale, 8);
    EXPECT_EQ(elements[0].accInterval, 0.02);
    // A log without acceleration still gives series that can be dereferenced, just empty ones.
    EXPECT_TRUE(elements[1].acc16Samples->empty());
    EXPECT_TRUE(elements[1].acc8Samples->empty());
    EXPECT_EQ(elements[1].accInterval, 0);
}

// Merging has to come before filtering. The 100 s part is under two minutes and is dropped when
// kept apart, but survives as part of a merged result. The merged duration includes the pause: 150
// + 240 + 100 s is 490000 ms.
TEST(ReadResultsTest, BuilderMergesOrKeepsApartThenFilters) {
    struct Case {
        const char* name;
        bool merge;
        std::vector<std::int64_t> kept;
        int tooShort;
    };
    // 150 s from 10:00, a four-minute pause, 100 s, then 150 s an hour later.
    const Case cases[] = {
        {"merged", true, {150000 + 240000 + 100000, 150000}, 0},
        {"kept apart", false, {150000, 150000}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultBuilder builder;
        builder.input = {element(at(10, 0), 150000), element(at(10, 6, 30), 100000),
                         element(at(11, 0), 150000)};
        // One interval of 1000 ms per second, so the series adds up to the duration: 150 intervals
        // for 150000 ms.
        for (IbiDataElement& e : builder.input)
            e.rr->assign(std::size_t(e.duration / 1000), 1000);
        builder.merge = c.merge;
        // TDateTime counts days, so this is five minutes. The first pause, 10:02:30 to 10:06:30,
        // is four minutes and is bridged; the next, 10:08:10 to 11:00, is not.
        builder.limit = TDateTime(5.0 / 1440);
        builder.start();
        // The results belong to the builder's thread until it has ended, so nothing is read before
        // this returns.
        builder.waitFor();
        EXPECT_EQ(builder.state(), vcl::Thread::Done);
        EXPECT_EQ(durations(builder.results), c.kept);
        EXPECT_EQ(builder.dropped.tooShort.size(), std::size_t(c.tooShort));
    }
}
