#pragma once

#include <cstdint>
#include <functional>
#include <optional>

// Peak heap use of a piece of work, counted from every allocation and release while it runs (all
// threads). Builds with a sanitizer count them; other builds give nothing.
namespace testsupport {

// The most bytes the heap held at once during work beyond what it held when work began.
std::optional<std::uint64_t> peakHeapDuring(const std::function<void()>& work);

} // namespace testsupport
