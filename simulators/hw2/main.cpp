// hw2-simulator: serves simulated HW2 recorders on a Unix socket (or loopback TCP) until SIGINT or SIGTERM.
#include "Config.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Writes to stderr and returns 2, so main can end with `return usage()` and a caller can tell a
// bad command line from the failures at run time, which return 1.
int usage() {
    std::cerr << "usage: hw2-simulator (--socket PATH | --tcp-port PORT) [--config FILE] [--recorders N]"
                 " [--measurements M] [--beats B] [--expected FILE] [--state FILE]\n";
    return 2;
}

// Writes a JSON array. The separator is empty before the first value and a comma afterwards, so an
// empty list gives [] and 1, 2 gives [1,2]. Elements go through operator<<, so they must be of a
// type that prints as a number; a uint8_t would come out as a character.
template <typename Values> void writeList(std::ostream& out, const Values& values) {
    out << '[';
    const char* separator = "";
    for (const auto value : values) {
        out << separator << value;
        separator = ",";
    }
    out << ']';
}

// What each measurement decodes to, for tests in other languages: one JSON object with the
// recorders in order, each with its measurements in order.
bool writeExpected(const std::string& path, const hw2sim::Simulator& simulator) {
    std::ofstream out(path);
    out << "{\"recorders\":[";
    const char* recorderSeparator = "";
    for (const auto& recorder : simulator.recorders()) {
        out << recorderSeparator << "{\"instanceId\":\"" << recorder->instanceId() << "\",\"measurements\":[";
        recorderSeparator = ",";
        const char* separator = "";
        for (const hw2sim::Measurement& m : recorder->measurements()) {
            out << separator << "{\"id\":" << m.id << ",\"rrValues\":";
            writeList(out, m.expected.rrValues);
            out << ",\"beats\":";
            writeList(out, m.expected.beats);
            // Turns the list of samples into one list per axis: samples {1,2,3} and {4,5,6} become
            // "x":[1,4], "y":[2,5], "z":[3,6].
            for (std::size_t axis = 0; axis < 3; ++axis) {
                std::vector<int> values;
                for (const auto& sample : m.expected.axes)
                    values.push_back(sample[axis]);
                out << ",\""
                    << "xyz"[axis] << "\":";
                writeList(out, values);
            }
            out << '}';
            separator = ",";
        }
        out << "]}";
    }
    out << "]}\n";
    // A stream that failed to open ignores the writes above and stays failed, so this one test
    // covers both opening and writing. The flush brings out errors still hidden by buffering.
    return bool(out.flush());
}

// What the recorders hold when the simulator stops, for tests in other languages: each recorder's
// measurement ids left, its clock and its settings block (hex).
bool writeState(const std::string& path, const hw2sim::Simulator& simulator) {
    std::ofstream out(path);
    out << "{\"recorders\":[";
    const char* recorderSeparator = "";
    for (const auto& recorder : simulator.recorders()) {
        std::vector<uint32_t> ids;
        for (const hw2sim::Measurement& m : recorder->measurements())
            ids.push_back(m.id);
        const HW2_DeviceTime clock = recorder->clock();
        out << recorderSeparator << "{\"instanceId\":\"" << recorder->instanceId() << "\",\"measurements\":";
        recorderSeparator = ",";
        writeList(out, ids);
        out << ",\"clock\":";
        writeList(out, std::vector<int>{clock.year, clock.mon, clock.mday, clock.hour, clock.min, clock.sec});
        out << ",\"settings\":\"";
        // Two hex digits per byte, high half first: 0xA7 is written as a7.
        for (const uint8_t byte : recorder->settings())
            out << "0123456789abcdef"[byte >> 4] << "0123456789abcdef"[byte & 15];
        out << "\"}";
    }
    out << "]}\n";
    return bool(out.flush());
}

} // namespace

int main(int argc, char** argv) {
    std::string socketPath, configPath, expectedPath, statePath, tcpPort;
    int recorders = 0, measurements = 2, beats = 200;
    // Options come in pairs of name and value, and each pass consumes both. A name at the end
    // without its value leads to the usage message.
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) {
            return usage();
        }
        const char* value = argv[++i];
        if (option == "--socket") {
            socketPath = value;
        } else if (option == "--tcp-port") {
            tcpPort = value;
        } else if (option == "--config") {
            configPath = value;
        } else if (option == "--recorders") {
            recorders = std::atoi(value);
        } else if (option == "--measurements") {
            measurements = std::atoi(value);
        } else if (option == "--beats") {
            beats = std::atoi(value);
        } else if (option == "--expected") {
            expectedPath = value;
        } else if (option == "--state") {
            statePath = value;
        } else {
            return usage();
        }
    }
    // True when both addresses are given or neither is: exactly one of --socket and --tcp-port
    // must be present.
    if (socketPath.empty() == tcpPort.empty()) {
        return usage();
    }

    // Blocked before the simulator starts, so that threads created later inherit the mask and
    // neither signal ends the process by its default action. One that arrives early stays pending
    // until sigwait below collects it.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    hw2sim::Simulator simulator;
    hw2sim::addStandardRecorders(simulator, recorders, measurements, beats);
    if (!configPath.empty()) {
        std::ifstream config(configPath);
        if (!config) {
            std::cerr << "hw2-simulator: cannot read " << configPath << "\n";
            return 1;
        }
        try {
            hw2sim::loadConfig(config, simulator);
        } catch (const hw2sim::ConfigError& e) {
            std::cerr << "hw2-simulator: " << configPath << ": " << e.what() << "\n";
            return 1;
        }
    }
    // Written before the simulator listens, so the file is complete by the time the ready line
    // appears.
    if (!expectedPath.empty() && !writeExpected(expectedPath, simulator)) {
        std::cerr << "hw2-simulator: cannot write " << expectedPath << "\n";
        return 1;
    }
    if (!tcpPort.empty()) {
        if (!simulator.startLoopbackTcp(static_cast<uint16_t>(std::atoi(tcpPort.c_str())))) {
            std::cerr << "hw2-simulator: cannot listen on 127.0.0.1:" << tcpPort << "\n";
            return 1;
        }
        // The port is asked back from the simulator, because a request for port 0 lets the system
        // choose one. The ready line then names an address a client can use.
        socketPath = "127.0.0.1:" + std::to_string(simulator.tcpPort());
    } else if (!simulator.start(socketPath)) {
        std::cerr << "hw2-simulator: cannot listen on " << socketPath << "\n";
        return 1;
    }
    // Printed once the simulator listens, and flushed by endl: a parent process reading a pipe can
    // wait for this line instead of polling.
    std::cout << "ready " << simulator.recorders().size() << " recorders on " << socketPath << std::endl;
    int signal = 0;
    sigwait(&stopSignals, &signal);
    simulator.stop();
    // Written after stop(), so the file shows what the recorders hold once serving has ended.
    if (!statePath.empty() && !writeState(statePath, simulator)) {
        std::cerr << "hw2-simulator: cannot write " << statePath << "\n";
        return 1;
    }
    return 0;
}
