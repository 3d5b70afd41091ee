#pragma once

#include <cstddef>
#include <optional>

// The zero bits that pad a raw deflate stream of one dynamic-code block to its last byte, told
// from the block's end code: its header gives the code, the stream's last set bit is the code's
// lowest set bit, and the code's zero bits below it come before the padding. Nothing when the
// stream is not one such block (its first block not marked final) or its end code is all zero
// bits.
std::optional<int> paddingAfterOneDynamicBlock(const unsigned char* stream, std::size_t size);
