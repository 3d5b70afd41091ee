// Writing and reading a create-measurements request that carries one day of recording: the RR
// series and three 16-bit acceleration axes at 50 Hz, as base64 text of compressed-size random
// bytes. Reports throughput each way and the peak resident memory each pass adds.
#include "soapExternalUploader63ServiceBindingProxy.h"
#include "wsseapi-lite.h"

#include <benchmark/benchmark.h>
#include <fstream>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

constexpr soap_mode kMode = SOAP_IO_KEEPALIVE | SOAP_C_UTFSTRING;
constexpr int kSecondsPerDay = 24 * 3600;
constexpr int kBeatsPerDay = kSecondsPerDay * 10 / 8; // mean RR interval 800 ms
constexpr int kAccelerationHz = 50;
constexpr double kCompressedShare = 0.7; // zlib on sensor samples

std::string base64(const std::vector<unsigned char>& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        text += {digits[v >> 18], digits[v >> 12 & 63], digits[v >> 6 & 63], digits[v & 63]};
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = bytes[i] << 16;
        text += {digits[v >> 18], digits[v >> 12 & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned v = bytes[i] << 16 | bytes[i + 1] << 8;
        text += {digits[v >> 18], digits[v >> 12 & 63], digits[v >> 6 & 63], '='};
    }
    return text;
}

// Base64 of random bytes as many as zlib leaves of `samples` 16-bit samples.
std::string compressedSeriesText(size_t samples, std::mt19937_64& random) {
    std::vector<unsigned char> bytes(static_cast<size_t>(samples * 2 * kCompressedShare));
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(random());
    return base64(bytes);
}

// One day's measurement, kept alive for the request that points into it.
struct DayOfRecording {
    ns3__Measurement measurement;
    std::vector<_ns3__Measurement_series> axes{3};
    std::string deviceName = "HW2-0042";
    int major = 2, minor = 15, range = 8;
    double sampling = 1.0 / kAccelerationHz;
    LONG64 userId = 42;
    ns3__CreateMeasurementsRequest request;

    DayOfRecording() {
        std::mt19937_64 random(7);
        measurement.startTimeTz = 1700000000000;
        measurement.deviceName = &deviceName;
        measurement.deviceMajorVersion = &major;
        measurement.deviceMinorVersion = &minor;
        measurement.rriData = compressedSeriesText(kBeatsPerDay, random);
        const char* names[] = {"AccelerationX16bit", "AccelerationY16bit", "AccelerationZ16bit"};
        for (int axis = 0; axis < 3; ++axis) {
            axes[axis].type = names[axis];
            axes[axis].sampling = &sampling;
            axes[axis].range = &range;
            axes[axis].series = compressedSeriesText(size_t{kSecondsPerDay} * kAccelerationHz, random);
        }
        measurement.series = &axes;
        request.userId = &userId;
        request.measurement.push_back(&measurement);
    }
};

DayOfRecording& day() {
    static DayOfRecording recording;
    return recording;
}

// Counts what is written and keeps nothing, so the pass measures the binding alone.
class CountingBuffer : public std::streambuf {
public:
    std::streamsize count = 0;

protected:
    std::streamsize xsputn(const char*, std::streamsize n) override {
        count += n;
        return n;
    }
    int_type overflow(int_type c) override {
        ++count;
        return traits_type::not_eof(c);
    }
};

SOAP_SOCKET noConnection(struct soap*, const char*, const char*, int) {
    return 1 << 20; // with an output stream set the socket is never used
}

int noClose(struct soap* soap) {
    soap->socket = SOAP_INVALID_SOCKET;
    return SOAP_OK;
}

// Sends the request through the proxy (counting pass and sending pass) into `out`.
void sendRequest(std::ostream& out) {
    ExternalUploader63ServiceBindingProxy proxy(kMode, kMode);
    proxy.os = &out;
    proxy.fopen = noConnection;
    proxy.fclose = noClose;
    soap_wsse_add_UsernameTokenText(&proxy, "Id", "anna", "secret");
    if (proxy.send_createMeasurements(nullptr, nullptr, &day().request) != SOAP_OK)
        throw std::runtime_error("writing the request failed");
    proxy.socket = SOAP_INVALID_SOCKET;
    proxy.os = nullptr;
}

const std::string& requestMessage() {
    static const std::string message = [] {
        std::ostringstream out;
        sendRequest(out);
        return out.str();
    }();
    return message;
}

// Reads the request as the service does; returns the number of base64 characters read.
size_t readRequest(const std::string& message) {
    struct soap* soap = soap_new1(kMode);
    std::istringstream in(message);
    soap->is = &in;
    __ns3__createMeasurements call;
    soap_default___ns3__createMeasurements(soap, &call);
    size_t characters = 0;
    if (soap_begin_recv(soap) || soap_envelope_begin_in(soap) || soap_recv_header(soap) ||
        soap_body_begin_in(soap) ||
        !soap_get___ns3__createMeasurements(soap, &call, "-ns3:createMeasurements", nullptr) ||
        soap_body_end_in(soap) || soap_envelope_end_in(soap) || soap_end_recv(soap) ||
        !call.ns3__createMeasurements)
        throw std::runtime_error("reading the request failed");
    for (const ns3__Measurement* m : call.ns3__createMeasurements->measurement) {
        characters += m->rriData.size();
        for (const auto& axis : *m->series)
            characters += axis.series.size();
    }
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
    return characters;
}

// Peak resident memory since the last reset, from the kernel's high-water mark.
class PeakMemory {
public:
    PeakMemory() : start_(residentKiB("VmRSS:")) { std::ofstream("/proc/self/clear_refs") << "5"; }
    double addedMiB() const { return (residentKiB("VmHWM:") - start_) / 1024.0; }

private:
    static long residentKiB(const std::string& field) {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind(field, 0) == 0)
                return std::stol(line.substr(field.size()));
        return 0;
    }
    long start_;
};

void writeCreateMeasurements(benchmark::State& state) {
    const size_t messageBytes = requestMessage().size();
    PeakMemory peak;
    for (auto _ : state) {
        CountingBuffer sink;
        std::ostream out(&sink);
        sendRequest(out);
        benchmark::DoNotOptimize(sink.count);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * messageBytes));
    state.counters["message_MB"] = messageBytes / 1e6;
    state.counters["peak_added_MiB"] = peak.addedMiB();
}

void readCreateMeasurements(benchmark::State& state) {
    const std::string& message = requestMessage();
    PeakMemory peak;
    size_t expected = day().measurement.rriData.size();
    for (const auto& axis : day().axes)
        expected += axis.series.size();
    for (auto _ : state) {
        if (readRequest(message) != expected)
            state.SkipWithError("the request read back is incomplete");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.size()));
    state.counters["message_MB"] = message.size() / 1e6;
    state.counters["peak_added_MiB"] = peak.addedMiB();
}

BENCHMARK(writeCreateMeasurements)->Unit(benchmark::kMillisecond);
BENCHMARK(readCreateMeasurements)->Unit(benchmark::kMillisecond);

} // namespace
