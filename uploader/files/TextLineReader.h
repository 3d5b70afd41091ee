#pragma once

#include <QString>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

// Reads an 8-bit text file line by line the way the measurement files are read: CR LF, LF and a
// lone CR each end a line, so a file of mixed line ends keeps every line, and a line of more than
// maxLineLength characters ends the reading. A UTF-8 byte order mark at the start of the file is
// skipped; the bytes are handed out as they are, in whatever encoding the caller reads them.
class TextLineReader {
public:
    static constexpr std::size_t maxLineLength = 999;

    explicit TextLineReader(const QString& path);

    bool isOpen() const { return file_ != nullptr; }

    // The next line without its end, valid until the next call. False at the end of the file and
    // from a too long line on.
    bool next(std::string_view& line);

    // Whether reading ended at a too long line.
    bool stoppedAtLongLine() const { return stoppedAtLongLine_; }

    // The number of the line last handed out, counted from 1; after a too long line, its number.
    std::size_t lineNumber() const { return lineNumber_; }

private:
    bool fill();
    bool accept(std::string_view text, std::string_view& line);
    bool stop(bool atLongLine);

    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, FileCloser> file_;
    std::string buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::string line_;
    bool atStart_ = true; // nothing read yet: a byte order mark may come
    bool atEnd_ = false;
    bool afterCr_ = false; // the last line ended at a CR: an LF that follows belongs to it
    bool stoppedAtLongLine_ = false;
    std::size_t lineNumber_ = 0;
};
