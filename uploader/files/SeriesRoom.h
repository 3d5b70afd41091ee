#pragma once

#include "platform/os/MemoryAdvice.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

// Room for a series of tens of megabytes written once from start to end, reserved ahead for as
// many values as it may reach so that it is never copied while it grows. The system backs the
// room with memory only where a value is written: reserving more than is written costs address
// space, not memory.
namespace seriesroom {

// Gives the advice for the whole pages between the values held and the room's end.
template <typename T> void adviseRoom(std::vector<T>& series, memoryadvice::Use use) {
    memoryadvice::advise(series.data() + series.size(), (series.capacity() - series.size()) * sizeof(T), use);
}

// The pages the room is written in: large ones for a series of tens of megabytes, so that
// writing it takes a few hundred faults instead of one per 4 KiB page; small ones for a series that
// may fill only a part of one large page.
enum class Pages { Small, Large };

// Reserves room for capacity values. When the system refuses that much address space, the series
// keeps the room it has and grows as values come.
template <typename T> void reserve(std::vector<T>& series, std::size_t capacity, Pages pages) {
    try {
        series.reserve(capacity);
    } catch (const std::bad_alloc&) {
        return;
    }
    adviseRoom(series, pages == Pages::Large ? memoryadvice::Use::LargePages : memoryadvice::Use::SmallPages);
}

// Gives the memory of the whole pages past the values held back to the system (the large page
// the last value was written into is backed in full); the room stays reserved. The room is kept
// out of large pages first: the system's background collapsing of pages would otherwise back it
// again in full wherever a large page of it holds a single value.
template <typename T> void releaseUnwritten(std::vector<T>& series) {
    adviseRoom(series, memoryadvice::Use::SmallPages);
    adviseRoom(series, memoryadvice::Use::Unused);
}

// Appends every value of from to to, converted, and leaves from empty without its room. The memory
// of from's pages is given back as they are copied, so that the two series together hold about the
// larger of them at any time, not both whole; to gets room for them first when it has too little.
template <typename From, typename To, typename Convert>
void moveConverted(std::vector<From>& from, std::vector<To>& to, Convert convert) {
    if (to.capacity() - to.size() < from.size())
        to.reserve(to.size() + from.size());
    // A large page of values at a time; each piece given back reaches into the one before it, so
    // that the small page two pieces share is given back too.
    constexpr std::size_t piece = (std::size_t(2) << 20) / sizeof(From);
    constexpr std::size_t overlap = (std::size_t(64) << 10) / sizeof(From);
    for (std::size_t begin = 0; begin < from.size(); begin += piece) {
        const std::size_t end = std::min(from.size(), begin + piece);
        for (std::size_t i = begin; i < end; ++i)
            to.push_back(convert(from[i]));
        const std::size_t given = begin > overlap ? begin - overlap : 0;
        memoryadvice::advise(from.data() + given, (end - given) * sizeof(From), memoryadvice::Use::Unused);
    }
    std::vector<From>().swap(from);
}

} // namespace seriesroom
