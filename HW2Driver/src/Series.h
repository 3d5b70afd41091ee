#pragma once

#include "HandOutBlocks.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace hw2 {

// A block for series values, a hand-out block (freeHandOutBlock releases it and
// resizeHandOutBlock resizes it). On Linux blocks of 2 MiB and more are 2 MiB aligned and advised for
// transparent huge pages: a day of samples is tens of MB, and filling that in 4 KiB pages costs a page fault
// per page. Null when memory runs out.
void* allocateSeriesBlock(size_t bytes);

// A growable array of plain values in such a block. The decoder fills it in place and the
// driver hands the block to its caller without copying it.
template <typename T> class Series {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    Series() = default;
    Series(const Series&) = delete;
    Series& operator=(const Series&) = delete;
    Series(Series&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    Series& operator=(Series&& other) noexcept {
        if (this != &other) {
            freeHandOutBlock(data_);
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
        }
        return *this;
    }
    ~Series() { freeHandOutBlock(data_); }

    void reserve(size_t count) {
        if (count > capacity_) {
            moveTo(count);
        }
    }
    void push_back(const T& value) {
        if (size_ == capacity_) {
            moveTo(capacity_ > 0 ? 2 * capacity_ : 64);
        }
        data_[size_++] = value;
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T* data() const { return data_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    const T& operator[](size_t i) const { return data_[i]; }

    // The values in a block of their own size for the caller to free; an empty series gives
    // one zeroed value. Null when memory runs out. The series is empty afterwards.
    T* release() {
        const size_t kept = size_ > 0 ? size_ : 1;
        T* block = data_ ? static_cast<T*>(resizeHandOutBlock(data_, kept * sizeof(T)))
                         : static_cast<T*>(allocateHandOutBlock(sizeof(T)));
        if (!block) {
            block = data_; // a shrink that fails leaves the larger block, which serves as well
        }
        if (size_ == 0 && block) {
            std::memset(static_cast<void*>(block), 0, sizeof(T));
        }
        data_ = nullptr;
        size_ = capacity_ = 0;
        return block;
    }

private:
    void moveTo(size_t capacity) {
        if (capacity > SIZE_MAX / sizeof(T)) {
            throw std::bad_alloc();
        }
        T* block = static_cast<T*>(allocateSeriesBlock(capacity * sizeof(T)));
        if (!block) {
            throw std::bad_alloc();
        }
        if (size_ > 0) {
            std::memcpy(static_cast<void*>(block), data_, size_ * sizeof(T));
        }
        freeHandOutBlock(data_);
        data_ = block;
        capacity_ = capacity;
    }

    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

} // namespace hw2
