#include "HandOutBlocks.h"

#include <windows.h>

namespace hw2 {

void* allocateHandOutBlock(size_t bytes) {
    return GlobalAlloc(GPTR, bytes);
}

void* resizeHandOutBlock(void* block, size_t bytes) {
    // A fixed block may move to grow; GMEM_MOVEABLE asks for that and keeps the block fixed.
    return GlobalReAlloc(block, bytes, GMEM_MOVEABLE);
}

void freeHandOutBlock(void* block) {
    if (block)
        GlobalFree(block);
}

} // namespace hw2
