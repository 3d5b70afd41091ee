#pragma once

#include "files/PartFile.h"
#include "files/ZipEntryFacts.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Writes a new archive holding one entry whose text is handed over piece by piece, as a text file
// would be written: the text is deflated on worker threads as it comes, never stored whole. The
// archive is written beside its final name and moved there only when complete, so a failed write
// leaves no archive and a file already there stays as it was. The entry is dated with the time of
// writing.
class ZipEntryWriter {
public:
    // A text this long or longer needs the large-archive records.
    static constexpr std::uint64_t largeText = zipentry::largeEntrySize;

    // entryName in UTF-8, as the archive holds it.
    // sizeHint: at least the text's length when known, so that a text of 4 GiB or more gets the
    // large-archive records.
    ZipEntryWriter(const QString& archivePath, const std::string& entryName, std::uint64_t sizeHint = 0);
    ~ZipEntryWriter();
    ZipEntryWriter(const ZipEntryWriter&) = delete;
    ZipEntryWriter& operator=(const ZipEntryWriter&) = delete;

    void write(std::string_view bytes);
    // Room for at least size bytes; write them and then call added().
    char* reserve(std::size_t size);
    void added(std::size_t size) { used_ += size; }

    // Deflates the rest, closes the archive and moves it into place. False when anything failed.
    bool commit();

private:
    class Workers;

    void handOver(bool last);

    PartFile part_;
    void* archive_ = nullptr;
    std::unique_ptr<Workers> workers_;
    std::vector<char> piece_;
    std::size_t used_ = 0;
};
