// An acceleration CSV file beside an SDF file: scale, sampling, sample size and sample rows.
#include "MemoryFile.h"
#include "files/SdfReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile csv;
    csv.replace(data, size);

    bool is16Bit = true;
    std::vector<AccData8bit> acc8;
    std::vector<AccData16bit> acc16;
    double samplePeriod = 0.0;
    std::int32_t gScale = 0;
    SdfReader::parseAccelerationCsv(QString::fromStdString(csv.path()), is16Bit, acc8, acc16, samplePeriod,
                                    gScale);
    return 0;
}
