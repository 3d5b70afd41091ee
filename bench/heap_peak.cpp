/*
 * Keeps a running total of live heap bytes and its highest value by hooking allocation, in one of
 * two ways chosen at compile time. Either the C allocator's entry points or the global operator
 * new and delete pass blocks through the same two helpers, which add or subtract the usable size.
 * That size is asked of the allocator, not stored, so it must be subtracted while the block still
 * exists.
 */
#include "heap_peak.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

// Constant-initialized, so allocations made during static initialization already find working
// counters.
std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};

void* counted(void* p) {
    if (!p)
        return p;
    const std::size_t now =
        live.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p);
    std::size_t seen = peak.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once this thread stores now or another has
    // set a peak at least as high.
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
    return p;
}

void uncounted(void* p) noexcept {
    if (p)
        live.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
}

} // namespace

namespace heappeak {

std::size_t liveBytes() {
    return live.load(std::memory_order_relaxed);
}

void resetPeak() {
    peak.store(live.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

std::size_t peakBytes() {
    return peak.load(std::memory_order_relaxed);
}

} // namespace heappeak

#ifdef HEAP_PEAK_COUNTS_MALLOC

// Every block of the C allocator, which C++ new also uses: what the C libraries and Qt hold
// counts too. Each entry point hands the work to glibc's own allocator.
extern "C" {

void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
void __libc_free(void* p);

void* malloc(std::size_t size) {
    return counted(__libc_malloc(size));
}

void* calloc(std::size_t count, std::size_t size) {
    return counted(__libc_calloc(count, size));
}

void* realloc(void* p, std::size_t size) {
    // Subtracted first because the old block may be gone after the call.
    uncounted(p);
    void* moved = __libc_realloc(p, size);
    // A null result for a nonzero size means failure with p still allocated, so its bytes go back;
    // for size 0 glibc has freed p.
    if (!moved && size != 0)
        counted(p); // the old block stays
    return counted(moved);
}

void free(void* p) {
    uncounted(p);
    __libc_free(p);
}

void* memalign(std::size_t alignment, std::size_t size) {
    return counted(__libc_memalign(alignment, size));
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return counted(__libc_memalign(alignment, size));
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    // With 8-byte pointers, 4 fails the first test and 24 the second (24 & 23 is 16).
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = counted(__libc_memalign(alignment, size));
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}

void* valloc(std::size_t size) {
    return counted(__libc_valloc(size));
}

void* pvalloc(std::size_t size) {
    return counted(__libc_pvalloc(size));
}

} // extern "C"

#else

namespace {

void* countedOrThrow(void* p) {
    if (!p)
        throw std::bad_alloc();
    return counted(p);
}

void released(void* p) noexcept {
    uncounted(p);
    std::free(p);
}

} // namespace

void* operator new(std::size_t size) {
    // malloc(0) may return null, which would be taken for exhaustion and throw.
    return countedOrThrow(std::malloc(size ? size : 1));
}

void* operator new[](std::size_t size) {
    return countedOrThrow(std::malloc(size ? size : 1));
}

void* operator new(std::size_t size, std::align_val_t alignment) {
    const std::size_t a = std::size_t(alignment);
    // Rounds up to a multiple of the alignment, as aligned_alloc expects: 100 bytes at 64 become
    // 163 / 64 * 64 = 128.
    return countedOrThrow(std::aligned_alloc(a, (size + a - 1) / a * a));
}

void* operator new[](std::size_t size, std::align_val_t alignment) {
    // The scalar form already counts the block; counting here too would double it.
    return operator new(size, alignment);
}

void operator delete(void* p) noexcept {
    released(p);
}

void operator delete[](void* p) noexcept {
    released(p);
}

// The size passed in is ignored, since the usable size was what got added.
void operator delete(void* p, std::size_t) noexcept {
    released(p);
}

void operator delete[](void* p, std::size_t) noexcept {
    released(p);
}

void operator delete(void* p, std::align_val_t) noexcept {
    released(p);
}

void operator delete[](void* p, std::align_val_t) noexcept {
    released(p);
}

void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    released(p);
}

void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    released(p);
}

#endif
