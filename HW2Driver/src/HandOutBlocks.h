#pragma once

#include <cstddef>

namespace hw2 {

// Memory that the library hands to its callers, who give it back through the library's free
// functions (the measurement list and the series of a measurement): GlobalAlloc blocks, fixed
// and zero-filled, on Windows; C heap blocks elsewhere.

// A zero-filled block; null when memory runs out.
void* allocateHandOutBlock(size_t bytes);
// The block cut or grown to that size, possibly moved; null when it cannot, the block unchanged.
void* resizeHandOutBlock(void* block, size_t bytes);
// Releases a block of this kind; null is nothing.
void freeHandOutBlock(void* block);

} // namespace hw2
