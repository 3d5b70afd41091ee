/*
 * Keeps formatted lines back to back in one heap buffer, with position_ marking where the next
 * line goes. setLevel must supply a buffer before append or collect has any effect, and close
 * drops it again. The log owns the pointer setLevel returns, which is valid only until the next
 * setLevel or close.
 */
#include "DriverLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace hw2 {

char* DriverLog::setLevel(int level, int capacity) {
    std::lock_guard lock(mutex_);
    level_ = level;
    capacity_ = capacity > 0 ? capacity : 0;
    // One byte at least, so a zero-sized log still hands out a real buffer.
    buffer_.reset(static_cast<char*>(std::calloc(capacity_ > 0 ? capacity_ : 1, 1)));
    if (!buffer_) {
        capacity_ = 0;
    }
    position_ = 0;
    return buffer_.get();
}

void DriverLog::append(const char* format, ...) {
    std::lock_guard lock(mutex_);
    if (level_ < kTraceLevel || !buffer_) {
        return;
    }
    char line[kLineCapacity];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (written < 0) {
        return;
    }
    // vsnprintf reports the untruncated length, so a 300-character line gives 300 although line
    // holds 255; strlen measures what is really there.
    const int length = static_cast<int>(std::strlen(line));
    // The strict comparison leaves the buffer's last byte zero: with capacity 10, 8 characters
    // plus NUL fit and 9 do not.
    if (position_ + length + 1 < capacity_) {
        std::memcpy(buffer_.get() + position_, line, static_cast<size_t>(length) + 1);
        position_ += length + 1;
    }
}

int DriverLog::collect(char* dest) {
    std::lock_guard lock(mutex_);
    if (!dest || !buffer_) {
        return 0;
    }
    const int copied = position_;
    std::memcpy(dest, buffer_.get(), static_cast<size_t>(copied));
    position_ = 0;
    return copied;
}

void DriverLog::close() {
    std::lock_guard lock(mutex_);
    level_ = 0;
    buffer_.reset();
    capacity_ = 0;
}

DriverLog& driverLog() {
    static DriverLog log;
    return log;
}

} // namespace hw2
