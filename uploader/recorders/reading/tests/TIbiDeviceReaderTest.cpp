// The reading facade over fake reader windows, a fake service call and a dispatcher that runs
// posted closures only when the test says so.
#include "recorders/reading/TIbiDeviceReader.h"

#include "FakeReading.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The counters rise only when the dispatcher is pumped, so a test can tell a closure that was
// posted from one that has run.
class FacadeTest : public ::testing::Test {
protected:
    FacadeTest() : reader({&first, &second, &service, &dispatcher}) {
        reader.OnSearchComplete = [this] { ++searchCompletions; };
        reader.OnTransferComplete = [this] { ++transferCompletions; };
        reader.OnTransferFailed = [this] { ++transferFailures; };
    }

    // Finds a recorder of the generation (0 none) and lets the closures run.
    void select(int generation) {
        // The first generation's search ends with finishSearch, the second's within the find call
        // itself. Generation 0 starts no search and leaves the reader as it was.
        if (generation == 1) {
            first.state.outcome = MeasurementsFound;
            reader.findHavelmoorDevice();
            first.finishSearch();
        } else if (generation == 2) {
            second.state.outcome = MeasurementsFound;
            reader.findNewHavelmoorDevice();
        }
        dispatcher.pump();
    }

    // The fakes and the dispatcher must stay above the reader: members are built in this order and
    // destroyed in reverse, so what the reader points to outlives it.
    FakeFirstGeneration first;
    FakeSecondGeneration second;
    FakeHeaderService service;
    ManualDispatcher dispatcher;
    TIbiDeviceReader reader;
    int searchCompletions = 0;
    int transferCompletions = 0;
    int transferFailures = 0;
};

TEST_F(FacadeTest, GettersFollowTheGenerationFound) {
    first.state.facts.serial = QStringLiteral("004711");
    // Both windows hold facts in every round, so a getter that asked the wrong one would return
    // the other recorder's serial.
    second.state.facts = {QStringLiteral("HW1234ABCDEF"), 1, 25, 7200, 42, 3};
    struct Case {
        int generation;
        QString typeName;
        QString serial;
        int major, minor, usage, lifetime, count;
    };
    // Without a recorder the serial is a dash and the numbers are -1, but the count is 0. The
    // first generation supplies a serial alone, so its other getters keep these same values.
    const Case cases[] = {
        {0, QString(), QStringLiteral("-"), -1, -1, -1, -1, 0},
        {1, QStringLiteral("Havelmoor Hartwatch"), QStringLiteral("004711"), -1, -1, -1, -1, 0},
        {2, QStringLiteral("Havelmoor Hartwatch 2"), QStringLiteral("HW1234ABCDEF"), 1, 25, 7200, 42, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.generation);
        // The reader is shared by all rounds; the reset makes each start without a recorder,
        // whatever the order of the cases.
        reader.reset();
        select(c.generation);
        EXPECT_EQ(reader.deviceType, c.generation);
        EXPECT_EQ(reader.getDeviceTypeName(), c.typeName);
        EXPECT_EQ(reader.getDeviceSerial(), c.serial);
        EXPECT_EQ(reader.getDeviceMajorVersion(), c.major);
        EXPECT_EQ(reader.getDeviceMinorVersion(), c.minor);
        EXPECT_EQ(reader.getUsageSeconds(), c.usage);
        EXPECT_EQ(reader.getLifetimeMeasurements(), c.lifetime);
        EXPECT_EQ(reader.getDeviceCount(), c.count);
    }
}

TEST_F(FacadeTest, UsageBeyondTheIntegerRangeIsClamped) {
    // 4294967295 is 2^32 - 1. A plain conversion to a 32-bit int would typically give -1, the very
    // value that stands for an unknown usage, so the getter has to clamp.
    second.state.facts.usageSeconds = 4294967295LL;
    select(2);
    EXPECT_EQ(reader.getUsageSeconds(), 2147483647);
}

// A closure run inside the window's own event handler could reset or destroy objects that handler
// still uses. The outcome is therefore stored at once, while the closure waits in the dispatcher.
TEST_F(FacadeTest, SearchClosuresRunOnlyAfterTheCallThatFiredThem) {
    struct Case {
        int generation;
        DeviceSearchOutcome outcome;
    };
    const Case cases[] = {{1, SearchFailed},      {1, NoMeasurements}, {1, NoDeviceFound},
                          {2, MeasurementsFound}, {2, NoMeasurements}, {2, NoDeviceFound}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.generation << " " << c.outcome);
        searchCompletions = 0;
        if (c.generation == 1) {
            first.state.outcome = c.outcome;
            reader.findHavelmoorDevice();
            // Nothing may be posted yet, as the first generation's search is still running.
            EXPECT_EQ(dispatcher.pending(), 0u);
            first.finishSearch(); // the window's timer, itself inside an event handler
        } else {
            second.state.outcome = c.outcome;
            reader.findNewHavelmoorDevice();
        }
        EXPECT_EQ(searchCompletions, 0);
        EXPECT_EQ(reader.searchOutcome, c.outcome);
        dispatcher.pump();
        EXPECT_EQ(searchCompletions, 1);
    }
}

TEST_F(FacadeTest, UnsetSearchClosureCompletesSilently) {
    reader.OnSearchComplete = nullptr;
    second.state.outcome = NoMeasurements;
    reader.findNewHavelmoorDevice();
    // With no closure set, nothing is posted at all, rather than an empty function that would fail
    // when called. The outcome is stored all the same.
    EXPECT_EQ(dispatcher.pending(), 0u);
    EXPECT_EQ(reader.searchOutcome, NoMeasurements);
}

// Starting a search runs clear, as the trace test below shows, so whatever clear dropped would be
// lost to a caller who searches again after a read.
TEST_F(FacadeTest, ClearKeepsNameOfflineFlagHeadersAndClosures) {
    select(2);
    reader.transferData(17, QStringLiteral("Anna"), false);
    service.answer({5});
    dispatcher.pump();
    reader.clear();
    EXPECT_EQ(reader.deviceType, 0);
    EXPECT_EQ(reader.userId, 0);
    EXPECT_EQ(reader.searchOutcome, SearchFailed);
    EXPECT_EQ(reader.transferResult, 0);
    EXPECT_EQ(reader.userName, QStringLiteral("Anna"));
    EXPECT_EQ(reader.uploads.size(), 1u);
    EXPECT_TRUE(reader.OnTransferComplete);
}

TEST_F(FacadeTest, OnlineReadHandsTheServiceHeadersToTheWindow) {
    select(2);
    reader.transferData(17, QStringLiteral("Anna"), false);
    EXPECT_EQ(service.requestedUser, 17);
    EXPECT_TRUE(second.state.requests.empty()); // not before the answer
    service.answer({5, 6});
    ASSERT_EQ(second.state.requests.size(), 1u);
    const reading::ReadRequest& request = second.state.requests[0];
    EXPECT_EQ(request.userName, QStringLiteral("Anna"));
    EXPECT_EQ(request.userId, 17);
    EXPECT_TRUE(request.checkLoaded);
    // The request points at the reader's own list, not at a copy. The headers must therefore stay
    // in place while the window reads.
    EXPECT_EQ(request.headers, &reader.uploads);
    EXPECT_EQ(second.state.headerIds[0], (std::vector<std::int64_t>{5, 6}));
    // The window has already been asked and has finished within answer, yet the caller hears of it
    // only through the dispatcher.
    EXPECT_EQ(transferCompletions, 0);
    dispatcher.pump();
    EXPECT_EQ(transferCompletions, 1);
}

TEST_F(FacadeTest, TransferResultFollowsHowTheWindowClosed) {
    struct Case {
        bool errorFlag;
        int result;
        int transferResult;
    };
    // The error flag wins over the result, so {true, 1} gives 0. Without it a result of 1 gives 1
    // and the others tried, 11 and 0, give 2.
    const Case cases[] = {{true, 1, 0}, {true, 11, 0}, {false, 1, 1}, {false, 11, 2}, {false, 0, 2}};
    for (int generation : {1, 2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << generation << " " << c.errorFlag << " " << c.result);
            reader.reset();
            select(generation);
            FakeReaderState& window = generation == 1 ? first.state : second.state;
            window.readOutcome.errorFlag = c.errorFlag;
            window.readOutcome.result = c.result;
            // Zeroed after select, so the count covers this read alone.
            transferCompletions = 0;
            // An offline read needs no answer from the service and runs within the call, which is
            // why transferResult can be checked before the pump.
            reader.transferData(0, QString(), true);
            EXPECT_EQ(reader.transferResult, c.transferResult);
            dispatcher.pump();
            EXPECT_EQ(transferCompletions, 1);
        }
    }
}

TEST_F(FacadeTest, SecondReadFreesTheFirstReadsHeadersBeforeItsRequest) {
    select(2);
    reader.transferData(17, QStringLiteral("Anna"), false);
    service.answer({5, 6});
    dispatcher.pump();
    reader.transferData(18, QStringLiteral("Bert"), false);
    // The old headers go when the second read starts, not when its answer comes. If they stayed,
    // the window would get 5, 6 and 9 and compare Bert's logs with Anna's measurements.
    EXPECT_TRUE(reader.uploads.empty());
    service.answer({9});
    ASSERT_EQ(second.state.headerIds.size(), 2u);
    EXPECT_EQ(second.state.headerIds[1], (std::vector<std::int64_t>{9}));
}

// The service runs one call at a time: a read started while another call runs must neither free
// the headers that call may still write into nor leave its caller waiting.
TEST_F(FacadeTest, RefusedHeaderRequestReportsFailureAndKeepsHeaders) {
    select(2);
    reader.transferData(17, QStringLiteral("Anna"), false);
    service.answer({5});
    dispatcher.pump();
    // The service now refuses to start. The reader learns this inside transferData but still posts
    // the failure, so the closure does not run before the call has returned.
    service.busy = true;
    reader.transferData(18, QStringLiteral("Bert"), false);
    EXPECT_EQ(reader.uploads.size(), 1u);
    EXPECT_EQ(transferFailures, 0);
    dispatcher.pump();
    EXPECT_EQ(transferFailures, 1);
    // The one request is Anna's; the refused read never reached the window.
    EXPECT_EQ(second.state.requests.size(), 1u);
}

TEST_F(FacadeTest, FailedHeaderRequestFiresOnlyTheFailureClosure) {
    select(1);
    reader.transferData(17, QStringLiteral("Anna"), false);
    service.fail();
    EXPECT_EQ(transferFailures, 0);
    dispatcher.pump();
    EXPECT_EQ(transferFailures, 1);
    EXPECT_EQ(transferCompletions, 0);
    // Without headers the window could not tell which logs are loaded already, so it is not
    // opened.
    EXPECT_TRUE(first.state.requests.empty());
}

TEST_F(FacadeTest, OfflineReadIgnoresThePreviousOnlineUser) {
    select(2);
    reader.transferData(17, QStringLiteral("Anna"), false);
    service.answer({5});
    // The online read before it left user 17 and a header list in the reader. The offline request
    // must carry neither, and the count of service starts below stays at one.
    reader.transferData(0, QString(), true);
    ASSERT_EQ(second.state.requests.size(), 2u);
    const reading::ReadRequest& request = second.state.requests[1];
    EXPECT_EQ(request.headers, nullptr);
    EXPECT_FALSE(request.checkLoaded);
    EXPECT_TRUE(request.userName.isEmpty());
    EXPECT_EQ(service.starts, 1);
}

// Without a selected recorder there is no window to read with; the caller still hears of it.
TEST_F(FacadeTest, ReadWithoutRecorderReportsFailure) {
    reader.transferData(0, QString(), true);
    // This failure arrives through OnTransferComplete with a result of 0, not through
    // OnTransferFailed, which is kept for the header request in the tests above.
    EXPECT_EQ(reader.transferResult, 0);
    dispatcher.pump();
    EXPECT_EQ(transferCompletions, 1);
}

TEST_F(FacadeTest, ResultsBelongToTheLastReadUntilReset) {
    select(2);
    second.state.readOutcome.result = 1;
    second.state.readOutcome.results.resize(2);
    reader.transferData(0, QString(), true);
    const std::vector<IbiDataElement>* results = reader.getResultsVector();
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->size(), 2u);
    reader.reset();
    // After a reset the getter gives a null pointer, not an empty vector, so callers have to test
    // the pointer before they use it. The pointer fetched earlier is not used again here.
    EXPECT_EQ(reader.getResultsVector(), nullptr);
}

TEST_F(FacadeTest, EraseGoesToTheWindowOfTheGenerationFound) {
    struct Case {
        int generation;
        int firstDeletes;
        int secondDeletes;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{1, 1, 0}, Case{2, 0, 1}}) {
        SCOPED_TRACE(c.generation);
        first.state.deletes = second.state.deletes = 0;
        reader.reset();
        select(c.generation);
        // With no recorder found there is nothing to erase, and that counts as success.
        EXPECT_TRUE(reader.deleteLogs());
        EXPECT_EQ(first.state.deletes, c.firstDeletes);
        EXPECT_EQ(second.state.deletes, c.secondDeletes);
    }
    // The loop ended with generation 2 selected, so the failure of that window has to come
    // through.
    second.state.deleteResult = false;
    EXPECT_FALSE(reader.deleteLogs());
}

TEST(FacadeLifetimeTest, AnswersAfterTheFacadeHasGoneDoNothing) {
    FakeSecondGeneration second;
    FakeFirstGeneration first;
    FakeHeaderService service;
    ManualDispatcher dispatcher;
    {
        // The reader is destroyed with a search and a header request both still open, while the
        // fakes that hold its callbacks live on.
        TIbiDeviceReader reader({&first, &second, &service, &dispatcher});
        reader.findHavelmoorDevice();
        reader.transferData(3, QStringLiteral("Anna"), false);
    }
    // Each late path is tried in turn: the window's search, the service's answer and anything
    // posted to the dispatcher. A callback that still used the reader would touch a destroyed
    // object.
    first.finishSearch();
    service.answer({1, 2});
    dispatcher.pump();
    EXPECT_TRUE(first.state.requests.empty());
}

TEST(FacadeTraceTest, MethodsWriteEntryAndExitLinesButTheDeviceCountDoesNot) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ManualDispatcher dispatcher;
    FakeSecondGeneration second;
    // A second generation search needs neither the first window nor the service, so both may be
    // null here.
    TIbiDeviceReader reader({nullptr, &second, nullptr, &dispatcher});
    reader.traceLog() = HVMDebug(folder.filePath(QStringLiteral("trace.log")));
    reader.traceLog().setEnabled(true);
    reader.findNewHavelmoorDevice();
    reader.getDeviceCount();
    // The file is read while the reader and its log still exist, so the lines must already have
    // been written out by then.
    QFile log(folder.filePath(QStringLiteral("trace.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Entering TIbiDeviceReader::findNewHavelmoorDevice")));
    EXPECT_TRUE(text.contains(QStringLiteral("Leaving TIbiDeviceReader::findNewHavelmoorDevice")));
    EXPECT_TRUE(text.contains(QStringLiteral("Entering TIbiDeviceReader::clear")));
    EXPECT_FALSE(text.contains(QStringLiteral("getDeviceCount")));
}

} // namespace
