/*
 * Gathers bytes in a buffer, sends them to the part file when it is full, and moves the part into
 * place on commit. A failed write is remembered in failed_, so callers may go on writing and learn
 * of it from commit.
 */
#include "files/AtomicFileWriter.h"

#include "platform/os/LockedFiles.h"

#include <cstring>

namespace {

constexpr std::size_t bufferSize = 64 * 1024;

} // namespace

AtomicFileWriter::AtomicFileWriter(const QString& path)
    : part_(path.toStdString()), buffer_(bufferSize, '\0') {
    if (part_.valid())
        fd_ = lockedfiles::openForWriting(part_.path());
}

AtomicFileWriter::~AtomicFileWriter() {
    discard();
}

void AtomicFileWriter::write(std::string_view bytes) {
    while (!bytes.empty()) {
        if (used_ == buffer_.size() && !flush())
            return;
        const std::size_t piece = std::min(bytes.size(), buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, bytes.data(), piece);
        used_ += piece;
        bytes.remove_prefix(piece);
    }
}

// The pointer holds only until the next call that flushes or resizes the buffer.
char* AtomicFileWriter::reserve(std::size_t size) {
    if (buffer_.size() - used_ < size) {
        flush();
        if (buffer_.size() < size)
            buffer_.resize(size);
    }
    return buffer_.data() + used_;
}

bool AtomicFileWriter::flush() {
    const char* data = buffer_.data();
    std::size_t left = used_;
    // Emptied before the result is known, so that even after a failure reserve has its room.
    used_ = 0;
    failed_ = failed_ || (left > 0 && !lockedfiles::writeAll(fd_, data, left));
    if (!failed_)
        part_.wrote(left);
    return !failed_;
}

bool AtomicFileWriter::commit() {
    if (!isOpen())
        return false;
    const bool written = flush() && lockedfiles::close(fd_);
    fd_ = -1;
    return written && part_.moveIntoPlace();
}

void AtomicFileWriter::discard() {
    // After commit fd_ is -1, so the destructor closes nothing twice.
    if (!isOpen())
        return;
    lockedfiles::close(fd_);
    fd_ = -1;
}
