// analysis-service: the loopback analysis service as a program, for trying the desktop program by
// hand. See README.md.
#include "simulators/service/AnalysisService.h"
#include "simulators/service/ServiceRecord.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Written by the signal handler and polled by main; volatile sig_atomic_t is the type a handler
// may portably set.
volatile std::sig_atomic_t stopRequested = 0;

// Only sets the flag, because stopping the service or printing is not allowed inside a signal
// handler; main does that work once pause() returns.
void requestStop(int) {
    stopRequested = 1;
}

// --fault answers this many requests of the operation with the fault.
constexpr int faultedRequests = 1000;

// Returns the exit status 2, so main can end with it directly; failures after argument parsing
// exit with 1.
int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--port N] [--host ADDRESS] [--https PEM] [--data FILE] [--record FILE]\n"
                 "          [--fault OPERATION]...\n"
                 "  --port N       port to listen on (default 8080; 0 picks a free one)\n"
                 "  --host ADDRESS loopback address to listen on (default 127.0.0.1)\n"
                 "  --https PEM    serve HTTPS with the key and certificate in PEM\n"
                 "  --data FILE    accounts, persons and assessments to start with (JSON)\n"
                 "  --record FILE  when stopped, write the requests and the stored measurements (JSON)\n"
                 "  --fault OP     answer the operation's requests with a SOAP fault (Server)\n",
                 program);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    analysis::ServiceOptions options;
    options.port = 8080;
    std::string dataFile, recordFile;
    std::vector<std::string> faultedOperations;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each option needs a value, so a last argument without one ends here. With "--port 9000
        // --https", i is 3 and argc is 4, so usage is printed.
        if (i + 1 >= argc)
            return usage(argv[0]);
        // Consumes the value, whatever it looks like: "--data --record" makes "--record" the data
        // file. A repeated option keeps its last value, except --fault, which accumulates.
        const char* value = argv[++i];
        if (arg == "--port")
            options.port = std::atoi(value);
        else if (arg == "--host")
            options.host = value;
        else if (arg == "--https")
            options.certificateFile = value;
        else if (arg == "--data")
            dataFile = value;
        else if (arg == "--record")
            recordFile = value;
        else if (arg == "--fault")
            faultedOperations.push_back(value);
        else
            return usage(argv[0]);
    }
    analysis::ServiceData data;
    try {
        if (!dataFile.empty())
            data = analysis::loadServiceData(dataFile);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    analysis::AnalysisService service(std::move(data));
    // Scripted before start(), so that the very first request already meets the fault.
    for (const std::string& operation : faultedOperations)
        service.script(operation, analysis::Outcome(analysis::Outcome::ServerFault, 0, "InternalError"),
                       faultedRequests);
    if (!service.start(options)) {
        std::fprintf(stderr, "%s\n", service.error().c_str());
        return 1;
    }
    std::printf("Analysis service at %s (account service: AccountService, uploader service: "
                "External/Uploader63). Ctrl+C stops it.\n",
                service.baseAddress(options.host).c_str());
    // Output to a pipe is fully buffered; without the flush, a program waiting for the address
    // would see nothing while this one sleeps in pause().
    std::fflush(stdout);
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    // pause() returns after any handled signal, so the flag decides whether to leave the loop.
    while (!stopRequested)
        pause();
    service.stop();
    std::printf("%zu requests served\n", service.requests().size());
    bool recorded = true;
    if (!recordFile.empty()) {
        // Fetched before withData, so the callback needs no further call into the service while it
        // works on the stored data.
        const std::vector<analysis::RecordedRequest> requests = service.requests();
        service.withData([&](analysis::ServiceData& stored) {
            recorded = analysis::writeServiceRecord(recordFile, requests, stored);
        });
    }
    if (!recorded)
        std::fprintf(stderr, "cannot write %s\n", recordFile.c_str());
    // recorded stays true when no --record was given, so only a failed write makes a stopped
    // service exit with 1.
    return recorded ? 0 : 1;
}
