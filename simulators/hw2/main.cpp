// hw2-simulator: serves simulated HW2 recorders on a Unix socket until SIGINT or SIGTERM.
#include "Config.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

int usage() {
    std::cerr << "usage: hw2-simulator --socket PATH [--config FILE] [--recorders N] [--measurements M]"
                 " [--beats B]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string socketPath, configPath;
    int recorders = 0, measurements = 2, beats = 200;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) {
            return usage();
        }
        const char* value = argv[++i];
        if (option == "--socket") {
            socketPath = value;
        } else if (option == "--config") {
            configPath = value;
        } else if (option == "--recorders") {
            recorders = std::atoi(value);
        } else if (option == "--measurements") {
            measurements = std::atoi(value);
        } else if (option == "--beats") {
            beats = std::atoi(value);
        } else {
            return usage();
        }
    }
    if (socketPath.empty()) {
        return usage();
    }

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
    if (!simulator.start(socketPath)) {
        std::cerr << "hw2-simulator: cannot listen on " << socketPath << "\n";
        return 1;
    }
    std::cout << "ready " << simulator.recorders().size() << " recorders on " << socketPath << std::endl;
    int signal = 0;
    sigwait(&stopSignals, &signal);
    simulator.stop();
    return 0;
}
