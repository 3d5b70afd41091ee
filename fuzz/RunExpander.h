#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// A small input that stands for a large document, so the fuzzer can reach documents of tens of
// megabytes: every byte is itself, except
//   0x01 k c          byte c repeated 2^(k % 32) times
//   0x02 k n p[n]     the n bytes p repeated 2^(k % 32) times (n from 1 to 255)
//   0x03 k n p[n]     the same, each NUL in p standing for the repetition's number in decimal,
//                     so that names made from it are all distinct
// A marker cut short at the end stands for nothing. The output stops at cap bytes.
namespace runexpander {

using Sink = std::function<void(const std::uint8_t* bytes, std::size_t count)>;

// Hands the expanded bytes to sink piece by piece; returns how many there were.
std::uint64_t expand(const std::uint8_t* data, std::size_t size, std::uint64_t cap, const Sink& sink);

} // namespace runexpander
