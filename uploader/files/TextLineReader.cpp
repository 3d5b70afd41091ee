#include "files/TextLineReader.h"

#include <QFile>
#include <cstring>

namespace {

constexpr std::size_t chunkSize = 64 * 1024;

} // namespace

TextLineReader::TextLineReader(const QString& path)
    : file_(std::fopen(QFile::encodeName(path).constData(), "rbe")), buffer_(chunkSize, '\0') {}

bool TextLineReader::fill() {
    if (atEnd_ || !file_)
        return false;
    begin_ = 0;
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
    atEnd_ = end_ == 0;
    return !atEnd_;
}

bool TextLineReader::next(std::string_view& line) {
    if (stoppedAtLongLine_)
        return false;
    line_.clear();
    bool ended = false;
    while (!ended) {
        if (begin_ == end_ && !fill())
            break;
        const char* start = buffer_.data() + begin_;
        const auto* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
        const std::size_t length = newline ? std::size_t(newline - start) : end_ - begin_;
        if (newline && line_.empty()) {
            // The whole line lies in the buffer: hand it out from there.
            begin_ += length + 1;
            return accept(std::string_view(start, length), line);
        }
        // One character more than the limit may be the CR of a CR LF pair.
        if (line_.size() + length > maxLineLength + 1)
            return stop(true);
        line_.append(start, length);
        begin_ += length + (newline ? 1 : 0);
        ended = newline != nullptr;
    }
    // The last line of a file without a final line end is read like any other, also when it ends
    // in the CR of a line end cut short.
    if (!ended && line_.empty())
        return stop(false);
    return accept(line_, line);
}

bool TextLineReader::accept(std::string_view text, std::string_view& line) {
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    if (text.size() > maxLineLength)
        return stop(true);
    line = text;
    return true;
}

bool TextLineReader::stop(bool atLongLine) {
    stoppedAtLongLine_ = atLongLine;
    return false;
}
