#pragma once

#include <cstddef>

// Advice to the system on how memory will be used; where the system takes no such advice (or
// offers no large pages) nothing changes.
namespace memoryadvice {

enum class Use {
    LargePages, // tens of megabytes written once: few faults instead of one per small page
    SmallPages, // may fill only a part of one large page
    Unused,     // its contents are not needed: the system may take the memory back
};

// Gives the advice for the whole pages (large ones for LargePages) within the bytes.
void advise(void* bytes, std::size_t length, Use use) noexcept;

} // namespace memoryadvice
