/*
 * Allocation hooks keep a running balance of heap bytes and its highest value while the given work
 * runs, on whichever thread allocates. Without a sanitizer's hooks the work still runs, but there
 * is no figure.
 */
#include "testsupport/HeapPeak.h"

#include <atomic>
#include <cstddef>
#include <mutex>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZEREDIRA_HEAP_HOOKS 1
#endif
#endif

#ifdef ZEREDIRA_HEAP_HOOKS
#include <sanitizer/allocator_interface.h>

namespace {

std::atomic<bool> counting{false};
std::atomic<std::int64_t> heldBytes{0};
std::atomic<std::int64_t> mostHeldBytes{0};

void countAllocation(const volatile void*, std::size_t size) {
    if (!counting.load(std::memory_order_relaxed))
        return;
    const std::int64_t held = heldBytes.fetch_add(std::int64_t(size)) + std::int64_t(size);
    std::int64_t most = mostHeldBytes.load();
    // A failed exchange reloads most: with held 300 and most 200, another thread storing 350 makes
    // the exchange fail, most becomes 350 and the loop ends.
    while (held > most && !mostHeldBytes.compare_exchange_weak(most, held)) {
    }
}

void countRelease(const volatile void* pointer) {
    if (!counting.load(std::memory_order_relaxed) || pointer == nullptr)
        return;
    heldBytes.fetch_sub(std::int64_t(__sanitizer_get_allocated_size(const_cast<const void*>(pointer))));
}

} // namespace

namespace testsupport {

std::optional<std::uint64_t> peakHeapDuring(const std::function<void()>& work) {
    static std::once_flag installed;
    // Hooks stay installed for the process, and a second pair would count each block twice;
    // counting switches them on and off instead.
    std::call_once(installed,
                   [] { __sanitizer_install_malloc_and_free_hooks(countAllocation, countRelease); });
    heldBytes = 0;
    mostHeldBytes = 0;
    counting = true;
    work();
    counting = false;
    return std::uint64_t(mostHeldBytes.load());
}

} // namespace testsupport

#else

namespace testsupport {

std::optional<std::uint64_t> peakHeapDuring(const std::function<void()>& work) {
    work();
    return std::nullopt;
}

} // namespace testsupport

#endif
