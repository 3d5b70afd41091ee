/*
 * Measures the process's resident memory through /proc and mincore(), and requests large pages
 * through madvise(). Sizes are in bytes, and a figure that cannot be read counts as 0.
 */
#include "testsupport/ResidentMemory.h"

#include <fstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

namespace {

std::uint64_t statusBytes(const std::string& wanted) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == wanted) {
            std::uint64_t kib = 0;
            status >> kib;
            return kib * 1024;
        }
        // Skips the rest of the line, so key is the first word of each line.
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

} // namespace

std::uint64_t residentPeakDuring(const std::function<void()>& work) {
    const std::uint64_t before = statusBytes("VmRSS:");
    // Writing 5 resets the peak to the present resident size. The temporary stream closes at the
    // end of this statement, so the reset takes effect before work() starts.
    std::ofstream("/proc/self/clear_refs") << "5";
    work();
    const std::uint64_t peak = statusBytes("VmHWM:");
    return peak > before ? peak - before : 0;
}

std::uint64_t residentBytesWithin(const void* begin, std::size_t size) {
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    // Rounds the start up and the end down: with 4096-byte pages, 5000 to 14000 shrinks to 8192 to
    // 12288, one page.
    const auto first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(begin) + size) & ~(page - 1);
    if (end <= first)
        return 0;
    std::vector<unsigned char> resident((end - first) / page);
    if (::mincore(reinterpret_cast<void*>(first), end - first, resident.data()) != 0)
        return 0;
    std::uint64_t bytes = 0;
    for (const unsigned char pageResident : resident)
        bytes += (pageResident & 1) ? page : 0;
    return bytes;
}

void collapseIntoLargePages(const void* begin, std::size_t size) {
    // The advice is newer than the C library's headers (Linux 6.1); older systems refuse it.
    constexpr int collapseAdvice = 25;
    constexpr std::uintptr_t largePage = std::uintptr_t(2) << 20;
    const auto first = reinterpret_cast<std::uintptr_t>(begin) & ~(largePage - 1);
    const std::uintptr_t end =
        (reinterpret_cast<std::uintptr_t>(begin) + size + largePage - 1) & ~(largePage - 1);
    // The result is ignored, since this is only a request.
    for (std::uintptr_t at = first; at < end; at += largePage)
        ::madvise(reinterpret_cast<void*>(at), largePage, collapseAdvice);
}

} // namespace testsupport
