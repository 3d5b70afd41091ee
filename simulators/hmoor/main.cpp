// hmoor-sim: a simulated first-generation recorder on a pseudo-terminal. Prints the terminal's
// path on the first line of standard output and answers until SIGINT or SIGTERM.
#include "simulators/hmoor/PtyRecorder.h"
#include "simulators/hmoor/SimConfig.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Goes to standard error, because standard output carries the terminal's path for whoever started
// the program. Gaps are rounded to whole milliseconds, so 1.6 is printed as 2.
void printCommand(const hmoorsim::ReceivedCommand& command) {
    std::string gaps;
    for (const double gap : command.gapsMs)
        gaps += " " + std::to_string(static_cast<int>(gap + 0.5));
    std::fprintf(stderr, "%s%s (gaps ms:%s)\n", command.leadByte ? "" : "[no lead byte] ",
                 command.text.c_str(), gaps.c_str());
}

int usage() {
    std::fprintf(stderr, "usage: hmoor-sim [--config=FILE] [--KEY=VALUE ...]\n"
                         "keys: see simulators/hmoor/README.md\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    hmoorsim::SimConfig config;
    std::string error;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strncmp(argument, "--", 2) != 0)
            return usage();
        const std::string setting = argument + 2;
        // Arguments take effect from left to right, so a setting after --config overrides the file
        // and one before it is overridden.
        const bool ok = setting.rfind("config=", 0) == 0
                            ? hmoorsim::applyConfigFile(config, setting.substr(7), error)
                            : hmoorsim::applySetting(config, setting, error);
        if (!ok) {
            std::fprintf(stderr, "hmoor-sim: %s\n", error.c_str());
            return usage();
        }
    }

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocked before the recorder is constructed: threads created later inherit the mask, so the
    // signals stay pending for sigwait instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    hmoorsim::PtyRecorder recorder(config.state);
    recorder.setFaults(config.faults);
    if (config.logCommands)
        recorder.onCommand(printCommand);
    std::printf("%s\n", recorder.portPath().c_str());
    // Standard output is buffered when it is a pipe, and main blocks next, so without the flush a
    // reader would wait for the path.
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    return 0;
}
