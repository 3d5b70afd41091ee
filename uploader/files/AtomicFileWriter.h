#pragma once

#include "files/PartFile.h"

#include <QString>
#include <string>
#include <string_view>

// Writes a file through a buffer into a new file beside the target and gives it the target's
// name only when everything was written and no file has that name, so a failed write never leaves
// a cut-short file and never destroys a file that was there.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const QString& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool isOpen() const { return fd_ >= 0; }

    void write(std::string_view bytes);
    // Room for at least size bytes at the end of the buffer; write them and then call added().
    char* reserve(std::size_t size);
    void added(std::size_t size) { used_ += size; }

    // Writes out the rest and moves the file into place. False when anything failed (a file
    // having the target's name among it); the target is then as it was.
    bool commit();
    // Whether commit() failed because a file had the target's name.
    bool nameTaken() const { return part_.nameTaken(); }

private:
    bool flush();
    void discard();

    PartFile part_;
    int fd_ = -1; // the part, open for writing
    std::string buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
};
