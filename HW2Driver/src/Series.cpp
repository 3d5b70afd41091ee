#include "Series.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace hw2 {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

} // namespace

void* allocateSeriesBlock(size_t bytes) {
    if (bytes < kHugePage) {
        return std::malloc(bytes);
    }
    if (bytes > SIZE_MAX - kHugePage) {
        return nullptr;
    }
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* block = std::aligned_alloc(kHugePage, rounded);
    if (block) {
        // Only advice: where huge pages are off the block is filled in ordinary pages.
        madvise(block, rounded, MADV_HUGEPAGE);
    }
    return block;
}

} // namespace hw2
