// An SDF file: header lines, notes and the RR section.
#include "MemoryFile.h"
#include "files/SdfReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile sdf;
    sdf.replace(data, size);

    TDateTime startTime;
    std::vector<std::uint16_t> rr;
    QString notes;
    SdfReader::parseSdfFile(QString::fromStdString(sdf.path()), startTime, rr, notes);
    return 0;
}
