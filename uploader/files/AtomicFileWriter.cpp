#include "files/AtomicFileWriter.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t bufferSize = 64 * 1024;

} // namespace

AtomicFileWriter::AtomicFileWriter(const QString& path)
    : part_(QFile::encodeName(path).toStdString()), buffer_(bufferSize, '\0') {
    if (part_.valid())
        fd_ = ::open(part_.path().c_str(), O_WRONLY | O_CLOEXEC);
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
    used_ = 0;
    while (!failed_ && left > 0) {
        const ssize_t written = ::write(fd_, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        failed_ = written <= 0;
        if (!failed_) {
            data += written;
            left -= std::size_t(written);
        }
    }
    return !failed_;
}

bool AtomicFileWriter::commit() {
    if (!isOpen())
        return false;
    const bool written = flush() && ::close(fd_) == 0;
    fd_ = -1;
    return written && part_.moveIntoPlace();
}

void AtomicFileWriter::discard() {
    if (!isOpen())
        return;
    ::close(fd_);
    fd_ = -1;
}
