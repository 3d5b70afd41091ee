#include "HandOutBlocks.h"
#include "Series.h"

namespace hw2 {

// Series blocks go to the caller as they are, so they are hand-out blocks from the start; the
// Windows heap needs no huge-page advice.
void* allocateSeriesBlock(size_t bytes) {
    return allocateHandOutBlock(bytes);
}

} // namespace hw2
