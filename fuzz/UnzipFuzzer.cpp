// A zip archive extracted with the program's own limits into a folder that is emptied after
// every input.
#include "MemoryFile.h"
#include "PrivateFolder.h"
#include "files/Zipper.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile archive;
    static PrivateFolder folder;
    archive.replace(data, size);

    unzipArchive(archive.path(), folder.path());
    folder.empty();
    return 0;
}
