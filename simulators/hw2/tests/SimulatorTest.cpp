/*
 * Checks the recorder simulator at three levels: the configuration text, the synthetic recordings
 * and the served connection. The configuration and recording tests load a text into a Simulator
 * and mostly look at the resulting objects directly. The others go through a real transport: the
 * driver's own functions over a Unix socket, found through an environment variable, or hand-made
 * frames over loopback TCP. One test runs the simulator as a separate program and follows it from
 * its ready line to its exit after SIGTERM.
 */
#include "Devices.h"
#include "Operations.h"
#include "SimulatorLink.h"
#include "simulators/hw2/Config.h"
#include "testsupport/EnvScope.h"
#include "testsupport/TemporaryFolder.h"

#include <arpa/inet.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <numeric>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// Measurement and faults lines apply to the recorder line above them, and a device line adds
// nothing to the recorders: the text has three devices, yet recorders() returns two.
TEST(SimulatorConfig, RecordersMeasurementsFaultsAndForeignDevices) {
    std::istringstream text(R"(# two recorders
recorder HW1234ABCDEF battery=42 free=100 total=400 firmware=2.07 clock=2024-03-05T09:07:03
measurement id=7 beats=10 rr=900 interval=80000 width=14 grange=3 start=2024-03-05T08:00:00 end=2024-03-05T08:00:09
measurement id=8 beats=5 samples=no
faults stall=0x66 refuse=0x35,100 endless-list blocks-per-read=2 full-end-block
device vid=0x1234 pid=0x0004 id=OTHER
recorder HW5678ABCDEF
)");
    hw2sim::Simulator simulator;
    hw2sim::loadConfig(text, simulator);
    const auto recorders = simulator.recorders();
    ASSERT_EQ(recorders.size(), 2u);
    const auto& r = *recorders[0];
    EXPECT_EQ(r.status().batteryLevel, 42);
    EXPECT_EQ(r.status().firmwareMajor, 0x02);
    EXPECT_EQ(r.status().firmwareMinor, 0x07);
    // The configuration gives a date without a weekday, so the loader has to derive it; the count
    // starts at Sunday = 0, which makes Tuesday 2.
    EXPECT_EQ(r.clock().wday, 2) << "5 March 2024 was a Tuesday";
    EXPECT_EQ(r.clock().sec, 3);
    const auto measurements = r.measurements();
    ASSERT_EQ(measurements.size(), 2u);
    // Settings written in plain units are stored as the recorder's codes: interval=80000 becomes 5
    // and width=14 becomes 2, while grange=3 is taken as the code itself.
    EXPECT_EQ(measurements[0].intervalCode, 5);
    EXPECT_EQ(measurements[0].widthCode, 2);
    EXPECT_EQ(measurements[0].gRangeCode, 3);
    EXPECT_EQ(measurements[0].start.hour, 8);
    EXPECT_EQ(measurements[0].expected.beats.size(), 10u);
    EXPECT_TRUE(measurements[1].expected.axes.empty());
    EXPECT_EQ(r.faults().stallOn, 0x66);
    // A refuse list may mix hexadecimal and decimal numbers, here 0x35 and 100.
    EXPECT_EQ(r.faults().refuse, (std::set<uint8_t>{0x35, 100}));
    EXPECT_TRUE(r.faults().endlessList);
    EXPECT_EQ(r.faults().blocksPerRead, 2);
    EXPECT_TRUE(r.faults().fullLengthEndBlock);
    // The second recorder follows the first one's measurements and faults, and must not inherit
    // them.
    EXPECT_TRUE(recorders[1]->measurements().empty());
}

TEST(SimulatorConfig, ErrorsNameTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"measurement id=1", "line 1: 'measurement' before any recorder"},
        {"recorder A\nmeasurement beats=3", "line 2: a measurement needs an id"},
        {"recorder A battery=lots", "line 1: 'battery' needs a number, not 'lots'"},
        {"recorder A\n\nfaults shout", "line 3: unknown setting 'shout'"},
        {"recorder A clock=yesterday", "line 1: times are written 2024-03-05T09:00:00"},
        {"printer B", "line 1: unknown line 'printer'"},
        {"recorder A\nmeasurement id=1 shape=wavy", "line 2: shape is regular, irregular or noisy"},
        {"recorder A\nmeasurement id=1 start=2024-03-05T08:00:00",
         "line 2: the measurement ends before it starts: give an end= after its start= (the default end is "
         "2024-01-01T09:00:00), or add ends-before-start for such a log"},
        {"recorder A\nmeasurement id=1 start=2024-03-05T08:00:00 end=2024-03-05T08:00:00",
         "line 2: the measurement ends before it starts: give an end= after its start= (the default end is "
         "2024-01-01T09:00:00), or add ends-before-start for such a log"},
        {"recorder A\nmeasurement id=1 start=2024-03-05T08:00:00 end=2024-03-05T08:00:00 ends-before-start",
         "line 2: ends-before-start needs an end= before its start="},
        {"recorder A\nmeasurement id=1 ends-before-start", "line 2: ends-before-start needs an end= before its start="},
    };
    // A new simulator for each case keeps recorders from an earlier text out of the next. Reaching
    // ADD_FAILURE means that the text was accepted, and it names the text that was.
    for (const auto& [config, message] : cases) {
        std::istringstream text(config);
        hw2sim::Simulator simulator;
        try {
            hw2sim::loadConfig(text, simulator);
            ADD_FAILURE() << config;
        } catch (const hw2sim::ConfigError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

// Asked for by name, a log that ends before it starts reaches the driver as configured, beside an
// ordinary one.
TEST(SimulatorConfig, ServesALogThatEndsBeforeItStartsOnRequest) {
    std::istringstream text(R"(recorder HW1234ABCDEF
measurement id=7 beats=20 start=2024-03-05T09:30:00 end=2024-03-05T08:15:00 ends-before-start
measurement id=8 beats=20 start=2024-03-05T10:00:00 end=2024-03-05T10:20:00
)");
    hw2sim::Simulator simulator;
    hw2sim::loadConfig(text, simulator);
    const testsupport::TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    ASSERT_TRUE(simulator.start(folder.path() + "/sim.sock"));
    // Points the driver at this simulator's socket for the rest of the test.
    const testsupport::EnvScope socket("HW2_SIMULATOR_SOCKET", simulator.socketPath());

    HW2_MeasurementInfo* infos = nullptr;
    // The recorder was configured in capitals and is opened in lower case, so the lookup has to
    // ignore case. The call returns the number of entries and hands over an array that
    // freeMeasurementInfos must release.
    ASSERT_EQ(hw2::getMeasurementInfos(hw2::openDeviceBySerial("hw1234abcdef"), &infos), 2);
    // Reduces a time to hour, minute and day for a single comparison. The day is included so that
    // an end time moved to the next day would be noticed.
    const auto clock = [](const HW2_DeviceTime& t) { return std::array<int, 3>{t.hour, t.min, t.mday}; };
    EXPECT_EQ(infos[0].guid, 7u);
    EXPECT_EQ(clock(infos[0].startTime), (std::array<int, 3>{9, 30, 5}));
    EXPECT_EQ(clock(infos[0].endTime), (std::array<int, 3>{8, 15, 5}));
    EXPECT_EQ(infos[1].guid, 8u);
    EXPECT_EQ(clock(infos[1].endTime), (std::array<int, 3>{10, 20, 5}));
    hw2::freeMeasurementInfos(&infos);
}

// Measurements 1 and 2 differ only in sample width, 1 and 3 only in seed, and 4 has the default
// shape for comparison. The same rhythm in 1 and 2 thus shows that the width does not disturb the
// beats.
TEST(SimulatorRecording, IrregularShapeVariesLikeARealRecording) {
    std::istringstream text(R"(recorder A
measurement id=1 beats=3000 shape=irregular seed=5
measurement id=2 beats=3000 shape=irregular seed=5 width=14
measurement id=3 beats=3000 shape=irregular seed=6
measurement id=4 beats=3000
)");
    hw2sim::Simulator simulator;
    hw2sim::loadConfig(text, simulator);
    const auto m = simulator.recorders().front()->measurements();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].expected.beats, m[1].expected.beats) << "equal seeds, equal rhythm";
    EXPECT_NE(m[0].expected.beats, m[2].expected.beats);

    const auto distinct = [](const auto& values) { return std::set(values.begin(), values.end()).size(); };
    std::vector<int> x8, x14;
    for (const auto& sample : m[0].expected.axes)
        x8.push_back(sample[0]);
    for (const auto& sample : m[1].expected.axes)
        x14.push_back(sample[0]);
    // The regular shape repeats 61 intervals and 200 samples; the irregular one hardly repeats.
    EXPECT_EQ(distinct(m[3].expected.beats), 61u);
    EXPECT_GT(distinct(m[0].expected.beats), 200u);
    // The limits differ because 8-bit samples can take 256 values at most, while 14-bit samples
    // resolve the same movement more finely.
    EXPECT_GT(distinct(x8), 20u);
    EXPECT_GT(distinct(x14), 500u);
    for (const std::uint16_t rr : m[0].expected.beats) {
        ASSERT_GE(rr, 300);
        ASSERT_LE(rr, 2500);
    }
    // The start value 0.0 makes the sum a double. 800 / 1.2 is about 667, so means from about 547
    // to 787 ms pass; a mean that stayed at the plan's 800 would not.
    const double mean = std::accumulate(m[0].expected.beats.begin(), m[0].expected.beats.end(), 0.0) / 3000.0;
    EXPECT_NEAR(mean, 800.0 / 1.2, 120.0) << "about the plan's rate, raised by moderate activity";
}

TEST(SimulatorRecording, NoisyShapeSpreadsOverTheWholeRange) {
    std::istringstream text(R"(recorder A
measurement id=1 beats=3000 shape=noisy seed=5
)");
    hw2sim::Simulator simulator;
    hw2sim::loadConfig(text, simulator);
    const auto measurements = simulator.recorders().front()->measurements();
    ASSERT_EQ(measurements.size(), 1u);
    const auto& m = measurements.front();
    std::set<int> x;
    for (const auto& sample : m.expected.axes)
        x.insert(sample[0]);
    // An 8-bit axis has 256 possible values, so at most five may be absent.
    EXPECT_GT(x.size(), 250u) << "nearly every 8-bit value";
    EXPECT_GT(std::set(m.expected.beats.begin(), m.expected.beats.end()).size(), 1000u);
    for (const std::uint16_t rr : m.expected.beats) {
        ASSERT_GE(rr, 300);
        ASSERT_LE(rr, 2500);
    }
}

TEST(SimulatorProgram, ServesRecordersToTheDriverUntilTerminated) {
    const testsupport::TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string socketPath = folder.path() + "/sim.sock";

    // out[0] is the end read here and out[1] becomes the program's standard output. The child
    // closes its copy of the read end.
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const char* argv[] = {HW2_SIMULATOR_PROGRAM, "--socket", socketPath.c_str(), "--recorders", "3", nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, HW2_SIMULATOR_PROGRAM, &actions, nullptr, const_cast<char**>(argv), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    // With this copy of the write end closed, the program holds the last one: if it dies before
    // its ready line, fgets sees the end of the pipe instead of waiting for ever.
    close(out[1]);

    FILE* output = fdopen(out[0], "r");
    char line[256] = {};
    // Blocks until the program reports that it is listening, so the driver calls below need no
    // delay or retry.
    ASSERT_NE(std::fgets(line, sizeof line, output), nullptr);
    EXPECT_EQ(std::string(line), "ready 3 recorders on " + socketPath + "\n");

    {
        const testsupport::EnvScope socket("HW2_SIMULATOR_SOCKET", socketPath);
        EXPECT_EQ(hw2::getDeviceCount(), 3);
        HW2_MeasurementInfo* infos = nullptr;
        // No --measurements option was given, so the recorder has the program's default of two.
        EXPECT_EQ(hw2::getMeasurementInfos(hw2::openDeviceBySerial("hw2sim000002"), &infos), 2);
        EXPECT_EQ(infos[0].guid, 2001u);
        hw2::freeMeasurementInfos(&infos);
    }

    // The program waits for this signal, stops its simulator and returns 0. WIFEXITED tells that
    // orderly end from a process killed by the signal, and the socket file must be gone
    // afterwards.
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    fclose(output);
    EXPECT_FALSE(std::filesystem::exists(socketPath));
}

// The Windows driver under Wine reaches the simulator over loopback TCP; the frames are the
// Unix socket's.
TEST(SimulatorTcp, ListsRecordersOverLoopbackTcp) {
    hw2sim::Simulator simulator;
    simulator.addRecorder("HW1234ABCDEF");
    // Port 0 lets the system pick a free port, so test runs side by side do not collide; tcpPort()
    // tells which one it was.
    ASSERT_TRUE(simulator.startLoopbackTcp(0));
    ASSERT_NE(simulator.tcpPort(), 0);

    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(simulator.tcpPort());
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const auto request = hw2::link::frame(hw2::link::kList, {});
    ASSERT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    hw2::link::FrameReader reader;
    std::optional<hw2::link::Frame> reply;
    uint8_t chunk[512];
    // TCP keeps no message boundaries, so a reply may arrive in pieces. The reader collects chunks
    // until it has a whole frame; a closed connection (0) or an error (-1) fails the test instead
    // of looping.
    while (!reply) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        ASSERT_GT(n, 0);
        reader.feed(chunk, static_cast<size_t>(n));
        reply = reader.next();
    }
    ::close(fd);
    ASSERT_EQ(reply->kind, hw2::link::kList);
    const auto devices = hw2::link::decodeDeviceList(reply->payload);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].instanceId, "HW1234ABCDEF");

    simulator.stop();
    EXPECT_EQ(simulator.tcpPort(), 0);
}
