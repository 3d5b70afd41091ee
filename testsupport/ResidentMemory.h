#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Memory as the kernel counts it: pages backed by memory, whether or not the heap counts them.
namespace testsupport {

// The most resident memory of the process during work beyond what was resident when it began
// (the kernel's high-water mark, reset first).
std::uint64_t residentPeakDuring(const std::function<void()>& work);

// The resident bytes of the small pages lying wholly within [begin, begin + size). A page the range
// shares with memory beside it is not counted: the heap may keep its own data there.
std::uint64_t residentBytesWithin(const void* begin, std::size_t size);

// Asks the system to back the large pages that [begin, begin + size) touches with large pages now, as
// its background collapsing of pages may do at any time: wherever the memory may be so backed.
void collapseIntoLargePages(const void* begin, std::size_t size);

} // namespace testsupport
