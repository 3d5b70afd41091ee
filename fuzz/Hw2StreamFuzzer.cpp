// The data stream of an HW2 measurement. The first byte holds the accelerometer's sample
// interval code as a list entry carries it (bits 0-2) and the path (bit 7): clear, the rest of
// the input is a record stream decoded at once; set, the rest is the recorder's transfers after
// it acknowledged the data request, as a ByteScript, received and decoded by the download.
#include "ByteScript.h"
#include "Commands.h"
#include "Records.h"
#include "StreamDecoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace {

constexpr std::uint8_t throughDownload = 0x80;

// Acknowledges the data request itself, so that every byte of the script belongs to the stream.
class StreamingRecorder final : public hw2::Connection {
public:
    explicit StreamingRecorder(ByteScript& script) : script_(script) {}

    bool write(const std::uint8_t* data, std::size_t size, int) override {
        acknowledgementDue_ = size > 0 && data[0] == hw2::kCmdDataRequest;
        return true;
    }
    bool read(std::uint8_t* buffer, std::size_t capacity, std::size_t& received, int) override {
        if (acknowledgementDue_) {
            acknowledgementDue_ = false;
            const std::uint8_t acknowledgement[] = {hw2::kCmdDataRequest, 0};
            received = std::min(capacity, sizeof acknowledgement);
            std::copy_n(acknowledgement, received, buffer);
            return true;
        }
        return script_.read(buffer, capacity, received) == ByteScript::Read::Bytes;
    }

private:
    ByteScript& script_;
    bool acknowledgementDue_ = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint32_t sampleIntervalUs = hw2::sampleIntervalUs(data[0]);
    if ((data[0] & throughDownload) == 0) {
        hw2::decodeRecordStream(sampleIntervalUs, std::span(data + 1, size - 1));
        return 0;
    }
    ByteScript script(data + 1, size - 1);
    StreamingRecorder recorder(script);
    HW2_MeasurementInfo info{};
    info.guid = 1;
    info.accSampleIntervalUs = sampleIntervalUs;
    info.dataSize = std::uint32_t(size);
    hw2::DecodedMeasurement measurement;
    hw2::cmdDownloadMeasurement(recorder, info, measurement);
    return 0;
}
