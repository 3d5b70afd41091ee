#include "files/TextLineReader.h"

#include "platform/os/FolderFiles.h"

#include <algorithm>

namespace {

constexpr std::size_t chunkSize = 64 * 1024;
constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

} // namespace

TextLineReader::TextLineReader(const QString& path)
    : file_(folderfiles::openStream(path.toStdString(), folderfiles::StreamMode::Read)),
      buffer_(chunkSize, '\0') {}

bool TextLineReader::fill() {
    if (atEnd_ || !file_)
        return false;
    begin_ = 0;
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
    atEnd_ = end_ == 0;
    // An editor that saves as UTF-8 may put a byte order mark first; it is no text of the line.
    if (atStart_ && std::string_view(buffer_.data(), end_).starts_with(utf8ByteOrderMark))
        begin_ = utf8ByteOrderMark.size();
    atStart_ = false;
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
        if (afterCr_) {
            afterCr_ = false;
            // The LF of a CR LF pair, perhaps in the next chunk.
            if (buffer_[begin_] == '\n') {
                ++begin_;
                continue;
            }
        }
        const char* start = buffer_.data() + begin_;
        const char* filled = start + (end_ - begin_);
        const char* lineEnd = std::find_if(start, filled, [](char c) { return c == '\n' || c == '\r'; });
        const bool found = lineEnd != filled;
        const std::size_t length = std::size_t(lineEnd - start);
        if (found)
            afterCr_ = *lineEnd == '\r';
        if (found && line_.empty()) {
            // The whole line lies in the buffer: hand it out from there.
            begin_ += length + 1;
            return accept(std::string_view(start, length), line);
        }
        if (line_.size() + length > maxLineLength)
            return stop(true);
        line_.append(start, length);
        begin_ += length + (found ? 1 : 0);
        ended = found;
    }
    // The last line of a file without a final line end is read like any other.
    if (!ended && line_.empty())
        return stop(false);
    return accept(line_, line);
}

bool TextLineReader::accept(std::string_view text, std::string_view& line) {
    if (text.size() > maxLineLength)
        return stop(true);
    ++lineNumber_;
    line = text;
    return true;
}

bool TextLineReader::stop(bool atLongLine) {
    stoppedAtLongLine_ = atLongLine;
    if (atLongLine)
        ++lineNumber_;
    return false;
}
