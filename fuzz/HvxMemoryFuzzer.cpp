// An HVX data.xml of up to 48 MiB made from a small input (RunExpander), read as the import reads
// it: once, and when that fails on the document, once more with ISO-8859-1 forced. Fails when the peak heap
// of the reading passes twice the series it read plus 64 MB: huge names, attributes, comments, CDATA,
// processing instructions, document types and deep nesting must all be bounded before the parser holds them.
#include "MemoryFile.h"
#include "RunExpander.h"
#include "files/HvxReadPass.h"
#include "testsupport/HeapPeak.h"
#include "testsupport/HvxSeriesBytes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::uint64_t documentCap = std::uint64_t(48) << 20;
constexpr std::uint64_t allowanceBytes = std::uint64_t(64) << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile dataXml;
    dataXml.replace(nullptr, 0);
    const std::uint64_t documentBytes =
        runexpander::expand(data, size, documentCap, [](const std::uint8_t* bytes, std::size_t count) {
            dataXml.append(bytes, count);
        });

    std::uint64_t series = 0;
    int status = 0;
    const auto peak = testsupport::peakHeapDuring([&] {
        for (const bool forceLatin1 : {false, true}) {
            HvxReadPass pass;
            pass.xmlPath = QString::fromStdString(dataXml.path());
            pass.forceLatin1 = forceLatin1;
            pass.OnPersonBgRead = [](bool& accept) { accept = true; };
            pass.OnMeasurementRead = [&] {
                series = std::max(series, testsupport::hvxSeriesBytes(pass.handler));
            };
            status = pass.run(WorkerHooks{});
            if (pass.errorKind() != HvxReadPass::DocumentError)
                break;
        }
    });
    if (peak && *peak > 2 * series + allowanceBytes) {
        std::fprintf(stderr,
                     "peak heap %llu bytes reading a document of %llu bytes (status %d, series %llu)\n",
                     static_cast<unsigned long long>(*peak), static_cast<unsigned long long>(documentBytes),
                     status, static_cast<unsigned long long>(series));
        std::abort();
    }
    return 0;
}
