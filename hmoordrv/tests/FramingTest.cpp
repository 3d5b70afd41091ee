// Framing against the simulated recorder on a pseudo-terminal, with the real 100 ms read
// time-outs and real waits; the assertions are about outcomes only. Where the first-byte
// time-out matters the recorder sends its marker 40 ms late, when the driver (done with its
// 20 ms pacing) is already waiting, and times its delays from the driver's read of the marker.
#include "hmoordrv/Framing.h"

#include "hmoordrv/Replies.h"
#include "hmoordrv/TermiosPort.h"
#include "hmoordrv/tests/TestSupport.h"
#include "simulators/hmoor/PtyRecorder.h"

#include <gtest/gtest.h>

namespace hmoor {
namespace {

using hmoorsim::Faults;
using hmoorsim::PtyRecorder;

struct Connection {
    explicit Connection(const Faults& faults = {}, int replyPatience = 1) : timing(1.0, replyPatience) {
        recorder.setFaults(faults);
        port = TermiosPort::open(recorder.portPath());
    }
    Link link() { return Link{*port, timing}; }

    PtyRecorder recorder;
    SystemTiming timing;
    std::unique_ptr<TermiosPort> port;
};

// A case near the 100 ms boundary can miss on a machine too loaded to keep a thread's wake-up
// within a few milliseconds; a wrong time-out misses on every attempt.
constexpr int kAttempts = 3;

// The reply window: the real one for the cases that test it, a widened one for the others, whose
// recorder shares a busy machine's processors with the driver.
constexpr int kRealWindow = 1;
constexpr int kWidenedWindow = 20;

Faults with(void (*change)(Faults&)) {
    Faults faults;
    change(faults);
    return faults;
}

struct ReplyCase {
    const char* name;
    Faults faults;
    int result;
    std::string value; // the item's value (skip 2, trim 3) when the read succeeds
    int replyPatience = kWidenedWindow;
};

TEST(Framing, RepliesAtRealTimeouts) {
    const ReplyCase cases[] = {
        {"plain reply", {}, step::ok, "20"},
        {"first byte after 90 ms", with([](Faults& f) {
             f.markerDelayMs = 40;
             f.replyDelayMs = 90;
         }),
         step::ok, "20", kRealWindow},
        {"first byte after 110 ms", with([](Faults& f) {
             f.markerDelayMs = 40;
             f.replyDelayMs = 110;
         }),
         step::noFirstByte, "", kRealWindow},
        // Pauses of a second: far past one read's time-out even for a driver that wakes late, and
        // well within the widened wait that follows the first empty read.
        {"one pause in the body", with([](Faults& f) {
             f.bodyPauses = 1;
             f.pauseMs = 1000;
         }),
         step::ok, "20"},
        {"two pauses in the body", with([](Faults& f) {
             f.bodyPauses = 2;
             f.pauseMs = 1000;
         }),
         step::stalled, ""},
        {"noise and a broken marker first", with([](Faults& f) { f.noise = "x\x01<A<<AB"; }), step::ok, "20"},
        {"marker after 110 ms", with([](Faults& f) { f.markerDelayMs = 110; }), step::ok, "20", kRealWindow},
        {"silence", with([](Faults& f) { f.silent = true; }), step::noFirstByte, "", kRealWindow},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        int result = -1;
        char value[32] = {};
        for (int attempt = 0; attempt < kAttempts && result != c.result; ++attempt) {
            Connection connection(c.faults, c.replyPatience);
            ASSERT_TRUE(connection.port);
            Link link = connection.link();
            ASSERT_EQ(sendCode(link, "CG3\r"), step::ok);
            result = readReply(link, value, 2, 3);
        }
        EXPECT_EQ(result, c.result);
        if (c.result == step::ok) {
            EXPECT_EQ(std::string(value), c.value);
        }
    }
}

// Tests whose simulated recorder shares a busy machine widen the reply window; nothing else moves.
// With the window widened tenfold a pause of 600 ms still leaves an empty 100 ms read, even for a
// driver that wakes late, and would leave none if the read's own time-out widened too.
TEST(Framing, ReplyPatienceWidensOnlyTheReplyWindow) {
    constexpr int kPatience = 10;
    struct Case {
        const char* name;
        Faults faults;
        int result;
    };
    const Case cases[] = {
        {"first byte after 160 ms", with([](Faults& f) {
             f.markerDelayMs = 40;
             f.replyDelayMs = 160;
         }),
         step::ok},
        {"two pauses in the body", with([](Faults& f) {
             f.bodyPauses = 2;
             f.pauseMs = 600;
         }),
         step::stalled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int result = -1;
        for (int attempt = 0; attempt < kAttempts && result != c.result; ++attempt) {
            Connection connection(c.faults, kPatience);
            ASSERT_TRUE(connection.port);
            Link link = connection.link();
            ASSERT_EQ(sendCode(link, "CG3\r"), step::ok);
            char value[32] = {};
            result = readReply(link, value, 2, 3);
        }
        EXPECT_EQ(result, c.result);
    }
}

TEST(Framing, ReplyPatienceIsAWholeNumberFromOneToAHundred) {
    const std::pair<const char*, int> cases[] = {{nullptr, 1}, {"", 1},    {"20", 20}, {"100", 100},
                                                 {"101", 1},   {"0", 1},   {"-3", 1},  {"2.5", 1},
                                                 {"7x", 1}};
    for (const auto& [text, patience] : cases)
        EXPECT_EQ(parseReplyPatience(text), patience) << (text ? text : "(none)");
}

TEST(Framing, ReplyLongerThanItsDestinationFailsAndTheNextOneIsRead) {
    Faults faults;
    faults.replyBodies["CG1"] = "1:" + std::string(300, 'n');
    Connection connection(faults, kWidenedWindow);
    Link link = connection.link();
    ASSERT_EQ(sendCode(link, "CG1\r"), step::ok);
    char name[36];
    EXPECT_EQ(readReply(link, name, 2, 3), step::tooLong);
    EXPECT_EQ(std::string(name).size(), sizeof name - 1); // bounded and terminated

    ASSERT_EQ(sendCode(link, "CG3\r"), step::ok);
    char value[32];
    ASSERT_EQ(readReply(link, value, 2, 3), step::ok);
    EXPECT_EQ(std::string(value), "20");
}

struct DataCase {
    const char* name;
    const char* command;
    Faults faults;
    std::size_t bufferSize;
    int result;
    std::size_t length;
    int replyPatience = kWidenedWindow;
};

TEST(Framing, DataBlocksAtRealTimeouts) {
    // Measurement 1 holds four values, measurement 2 none.
    const DataCase cases[] = {
        {"whole block", "CGD001", {}, 64, step::ok, 8},
        // Pauses of a second, as in the replies' cases.
        {"one pause inside", "CGD001", with([](Faults& f) {
             f.bodyPauses = 1;
             f.pauseMs = 1000;
         }),
         64, step::ok, 8},
        {"two pauses inside", "CGD001", with([](Faults& f) {
             f.bodyPauses = 2;
             f.pauseMs = 1000;
         }),
         64, step::stalled, 0},
        {"SIZE0000003", "CGD001", with([](Faults& f) { f.dataHeader = "SIZE0000003"; }), 64, step::oddLength,
         0},
        {"SIZE0000000", "CGD002", {}, 64, step::ok, 0},
        {"bad trailer", "CGD001", with([](Faults& f) { f.dataTrailer = "\r\n<"; }), 64, step::badTrailer, 0},
        {"no SIZE header", "CGD001", with([](Faults& f) { f.dataHeader = "SIZX0000008"; }), 64,
         step::badHeader, 0},
        {"letters in the length", "CGD001", with([](Faults& f) { f.dataHeader = "SIZE00000x8"; }), 64,
         step::badHeader, 0},
        {"larger than the buffer", "CGD001", with([](Faults& f) { f.dataHeader = "SIZE9999998"; }), 64,
         step::tooLong, 0},
        {"exactly the buffer", "CGD001", {}, 8, step::ok, 8},
        {"silence", "CGD001", with([](Faults& f) { f.silent = true; }), 64, step::noFirstByte, 0, kRealWindow},
    };
    hmoorsim::RecorderState state;
    state.measurements.resize(2);
    state.measurements[0].data = hmoorsim::rrData({800, 0, 0, 790});
    for (const DataCase& c : cases) {
        SCOPED_TRACE(c.name);
        int result = -1;
        std::vector<std::uint8_t> buffer;
        std::size_t length = 99;
        for (int attempt = 0; attempt < kAttempts && result != c.result; ++attempt) {
            Connection connection(c.faults, c.replyPatience);
            connection.recorder.setState(state);
            Link link = connection.link();
            ASSERT_EQ(sendString(link, c.command), step::ok);
            buffer.assign(c.bufferSize, 0xee);
            result = readData(link, buffer, length);
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(length, c.length);
        if (c.result == step::ok) {
            EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + static_cast<long>(c.length),
                                   state.measurements[0].data.begin()));
        }
        if (c.result == step::oddLength || c.result == step::badHeader || c.result == step::tooLong) {
            // Refused before any data byte is stored.
            EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xee), static_cast<long>(buffer.size()));
        }
    }
}

TEST(Framing, ClockCommandTextOnTheWire) {
    Connection connection({}, kWidenedWindow);
    Link link = connection.link();
    const std::int32_t clock[7] = {3, 5, 9, 2, 3, 1, 14}; // 09:05:03 on Sunday 2 March 2014
    std::string digits;
    ASSERT_TRUE(formatClock(clock, digits));
    ASSERT_EQ(sendString(link, "CS8:" + digits), step::ok);
    char reply[32];
    ASSERT_EQ(readReply(link, reply, 0, 0), step::ok);
    EXPECT_EQ(reply[1], '0');

    const auto commands = connection.recorder.commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].text, "CS8:03050902030114");
    EXPECT_TRUE(commands[0].leadByte);
    EXPECT_EQ(connection.recorder.state().clock, (hmoorsim::ClockFields{3, 5, 9, 2, 3, 1, 14}));
}

// Sending and reading against a scripted port whose clock moves only with the driver's waits.
TEST(Framing, SendingPacesEveryByte) {
    test::ScriptedLink scripted;
    Link link{scripted, scripted};
    ASSERT_EQ(sendString(link, "CGD001"), step::ok);
    const std::vector<std::string> expected = {
        "write \x88", "sleep 20", "write C", "sleep 20", "write G", "sleep 20", "write D",  "sleep 20",
        "write 0",    "sleep 20", "write 0", "sleep 20", "write 1", "sleep 20", "write \r",
    };
    EXPECT_EQ(scripted.events, expected);

    scripted.events.clear();
    ASSERT_EQ(sendCode(link, "CG3\r"), step::ok);
    EXPECT_EQ(scripted.events.size(), 10u);
    EXPECT_EQ(scripted.events.back(), "sleep 20");
}

TEST(Framing, SendFailures) {
    const std::tuple<const char*, std::deque<long>, int> cases[] = {
        {"character not accepted", {1, 1, 0}, step::notAccepted},
        {"character write failed", {1, -1}, step::writeFailed},
        {"lead byte not examined", {-1, 1, 1, 1, 1}, step::ok},
        {"CR not written", {1, 1, 1, 1, 0}, step::endWriteFailed},
    };
    for (const auto& [name, writes, result] : cases) {
        SCOPED_TRACE(name);
        test::ScriptedLink scripted;
        scripted.writeResults = writes;
        Link link{scripted, scripted};
        EXPECT_EQ(sendString(link, "CGS"), result);
    }
}

TEST(Framing, EndlessFailuresAndNoiseEndTheWait) {
    test::ScriptedLink failing;
    failing.whenExhausted = -1;
    Link failingLink{failing, failing};
    EXPECT_EQ(waitForSync(failingLink), step::syncTimeout);

    test::ScriptedLink noisy;
    noisy.reads.push_back({100000, std::string(100000, 'x')});
    Link noisyLink{noisy, noisy};
    EXPECT_EQ(waitForSync(noisyLink), step::syncTimeout);

    test::ScriptedLink streaming;
    streaming.reads.push_back({9, "<ABBA>1:x"});
    streaming.reads.push_back({100000, std::string(100000, 'y')});
    Link streamingLink{streaming, streaming};
    char value[8];
    EXPECT_EQ(readReply(streamingLink, value, 2, 3), step::tooLong);
}

TEST(Framing, DataBlockIsReadInBatchesAtTheLinkRate) {
    const std::string data(46080, 'd'); // one second of the link
    test::LinkRateLink port("<ABBA>SIZE0046080" + data + "\r\n>");
    Link link{port, port};
    std::vector<std::uint8_t> buffer(data.size());
    std::size_t length = 0;
    ASSERT_EQ(readData(link, buffer, length), step::ok);
    EXPECT_EQ(length, data.size());
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), data);
    // The marker, header and trailer take a read a byte; the data a read or two per batch of
    // 1024 bytes, not one for every few bytes that have come.
    EXPECT_LE(port.reads, 20 + 2 * 46);
    // Waiting for batches costs at most about one batch at the end.
    EXPECT_LE(port.clockUs, port.linkEndUs() + 25'000);
}

TEST(Framing, FirstByteWaitPollsEvery5msFor100ms) {
    test::ScriptedLink scripted;
    scripted.reads.push_back({6, "<ABBA>"});
    Link link{scripted, scripted};
    char value[8];
    EXPECT_EQ(readReply(link, value, 0, 0), step::noFirstByte);
    EXPECT_EQ(scripted.clockMs, 100);
    EXPECT_EQ(std::count(scripted.events.begin(), scripted.events.end(), "sleep 5"), 20);
}

} // namespace
} // namespace hmoor
