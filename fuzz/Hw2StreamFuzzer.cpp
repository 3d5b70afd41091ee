// The data stream of an HW2 measurement. The first byte holds the accelerometer's sample
// interval code as a list entry carries it (bits 0-2) and the path (bit 7): clear, the rest of
// the input is a record stream decoded at once; set, the rest is the recorder's transfers after
// it acknowledged the data request, as a ByteScript, received and decoded by the download.
#include "Records.h"
#include "ScriptedHw2Recorder.h"
#include "StreamDecoder.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    constexpr std::uint8_t throughDownload = 0x80;
    const std::uint32_t sampleIntervalUs = hw2::sampleIntervalUs(data[0]);
    if ((data[0] & throughDownload) == 0) {
        hw2::decodeRecordStream(sampleIntervalUs, std::span(data + 1, size - 1));
        return 0;
    }
    ByteScript script(data + 1, size - 1);
    ScriptedHw2Recorder recorder(script, true);
    HW2_MeasurementInfo info{};
    info.guid = 1;
    info.accSampleIntervalUs = sampleIntervalUs;
    info.dataSize = std::uint32_t(size);
    hw2::DecodedMeasurement measurement;
    hw2::cmdDownloadMeasurement(recorder, info, measurement);
    return 0;
}
