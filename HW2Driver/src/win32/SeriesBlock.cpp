#include "Series.h"

namespace hw2 {

// The C runtime of Windows has no aligned allocation that free() releases, and its heap needs
// no huge-page advice: plain blocks.
void* allocateSeriesBlock(size_t bytes) {
    return std::malloc(bytes);
}

} // namespace hw2
