/*
 * Serves hand-out blocks from the C heap, which also lets resize and free accept the malloc and
 * aligned_alloc blocks of allocateSeriesBlock.
 */
#include "HandOutBlocks.h"

#include <cstdlib>

namespace hw2 {

void* allocateHandOutBlock(size_t bytes) {
    return std::calloc(1, bytes);
}

void* resizeHandOutBlock(void* block, size_t bytes) {
    return std::realloc(block, bytes);
}

void freeHandOutBlock(void* block) {
    std::free(block);
}

} // namespace hw2
