#include "heap_peak.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};

void* counted(void* p) {
    if (!p)
        throw std::bad_alloc();
    const std::size_t now =
        live.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p);
    std::size_t seen = peak.load(std::memory_order_relaxed);
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
    return p;
}

void released(void* p) noexcept {
    if (!p)
        return;
    live.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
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

void* operator new(std::size_t size) {
    return counted(std::malloc(size ? size : 1));
}

void* operator new[](std::size_t size) {
    return counted(std::malloc(size ? size : 1));
}

void* operator new(std::size_t size, std::align_val_t alignment) {
    const std::size_t a = std::size_t(alignment);
    return counted(std::aligned_alloc(a, (size + a - 1) / a * a));
}

void* operator new[](std::size_t size, std::align_val_t alignment) {
    return operator new(size, alignment);
}

void operator delete(void* p) noexcept {
    released(p);
}

void operator delete[](void* p) noexcept {
    released(p);
}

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
