// An HVX data.xml as the reading pass parses it: every person accepted, so every measurement's
// series, markers, notes and periods are built.
#include "MemoryFile.h"
#include "files/HvxReadPass.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile dataXml;
    dataXml.replace(data, size);

    HvxReadPass pass;
    pass.xmlPath = QString::fromStdString(dataXml.path());
    pass.OnPersonBgRead = [](bool& accept) { accept = true; };
    pass.run(WorkerHooks{});
    return 0;
}
