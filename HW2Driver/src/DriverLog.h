#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace hw2 {

// The process-wide in-memory log: NUL-terminated lines one after another, kept only from
// level 4, dropped silently when they do not fit. Every access holds one lock, so callers
// on several threads may append, collect and replace it at once.
class DriverLog {
public:
    static constexpr int kTraceLevel = 4;
    static constexpr size_t kLineCapacity = 256;

    // Stores the level and replaces the buffer by a new zero-filled one; returns it.
    char* setLevel(int level, int capacity);
    // Appends one formatted line (at most 255 characters) when the level allows and it fits.
    void append(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Copies the kept lines to dest and empties the log; the bytes copied.
    int collect(char* dest);
    // Level 0 and no buffer.
    void close();

private:
    struct FreeDeleter {
        void operator()(char* p) const { std::free(p); }
    };

    std::mutex mutex_;
    int level_ = 0;
    std::unique_ptr<char, FreeDeleter> buffer_;
    int capacity_ = 0;
    int position_ = 0;
};

DriverLog& driverLog();

} // namespace hw2
