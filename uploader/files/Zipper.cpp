/*
 * Unpacks zip archives into an existing folder under size, count and ratio limits, and packs a
 * single file into a new archive. Both extraction calls meet in extractFrom, which opens the
 * folder and the archive and passes them to extractEntries; that walks the archive in order and
 * has extractCurrentEntry check, create, fill and close one file at a time. A single
 * ExtractionBudget goes by reference through the walk, so bytes written for one entry shrink what
 * later ones may use. Failures travel upwards as an ArchiveRefusal, and the first one that is not
 * None ends the walk. Packing writes to a PartFile, which takes the final name only after the
 * archive has closed without error.
 */
#include "files/Zipper.h"

#include "files/ArchiveInput.h"
#include "files/PartFile.h"
#include "files/ZipArchiveFiles.h"
#include "files/ZipEntryFacts.h"
#include "platform/os/FolderFiles.h"
#include "platform/os/LockedFiles.h"
#include "shell/common/FileNames.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// Both copy loops move at most this many bytes a round. copyEntryData asks for a stop once a
// round, so a larger buffer would also answer a stop later.
constexpr std::size_t transferBufferSize = 16384;
// Leaves room for the NUL that minizip puts after a name, so the longest name accepted is 255
// bytes.
constexpr std::size_t nameBufferSize = 256;
constexpr int compressionLevel = 5;
constexpr int memoryLevel = 8;
constexpr unsigned long encryptedFlag = 0x1;

// Closes a file descriptor when the scope ends.
class Fd {
public:
    // A negative value stands for "no descriptor", so the result of a failed open can be wrapped
    // as it is and then tested with valid().
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    // Moving an object onto itself keeps the descriptor: release() has already set fd_ to -1 when
    // reset() looks at it, so nothing is closed.
    Fd& operator=(Fd&& other) noexcept {
        reset(other.release());
        return *this;
    }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Hands the descriptor over without closing it; the caller must close it. extractCurrentEntry
    // does so to learn whether the close failed, which the destructor cannot report.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0)
            lockedfiles::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

bool writeAll(int fd, const char* data, std::size_t size) {
    return lockedfiles::writeAll(fd, data, size);
}

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// An entry name split into the folders it lies in and its bare name (empty for a folder entry).
struct EntryPath {
    std::vector<std::string> folders;
    std::string bareName;
};

// Both separators count; empty and "." parts fall away. Names that could lead out of the target
// folder, or whose parts are not names a file may have (see filenames), give nothing.
std::optional<EntryPath> splitEntryName(std::string_view name) {
    // A leading separator makes the name absolute. The test for an empty name must stay first,
    // since front() needs at least one character.
    if (name.empty() || isSeparator(name.front()))
        return std::nullopt;
    // A name such as "C:data.xml" is tied to a drive even though no separator follows the colon.
    if (name.size() >= 2 && name[1] == ':' && isAsciiLetter(name[0]))
        return std::nullopt;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Runs one step past the end so that the last part is closed without a separator after it:
    // "a/b.txt" gives "a" at i = 1 and "b.txt" at i = 7. The size test comes first in the
    // condition so that name[7] is not read.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !isSeparator(name[i]))
            continue;
        const std::string_view part = name.substr(start, i - start);
        start = i + 1;
        if (part.empty() || part == ".")
            continue;
        // A name Windows would change or take for a device or a stream, on both systems.
        if (filenames::faultOf(QString::fromUtf8(part.data(), qsizetype(part.size()))) !=
            filenames::NameFault::None)
            return std::nullopt;
        parts.emplace_back(part);
    }
    EntryPath path;
    // "a/b/" is a folder entry with the folders a and b and no bare name; "a/b" is a file b in the
    // folder a.
    const bool folderEntry = isSeparator(name.back());
    if (!folderEntry) {
        // A name such as "." has lost its only part by now and leaves nothing to call the file.
        if (parts.empty())
            return std::nullopt;
        path.bareName = std::move(parts.back());
        parts.pop_back();
    }
    path.folders = std::move(parts);
    return path;
}

// Opens (making it when missing) each folder below root in turn, never through a link.
Fd makeDirectories(int rootFd, const std::vector<std::string>& folders) {
    // Works on a duplicate, because each step closes the level above and the caller closes the
    // result, while rootFd must stay open for the next entries. With no folders the duplicate
    // itself is returned.
    Fd current(folderfiles::duplicate(rootFd));
    for (const std::string& folder : folders) {
        if (!current.valid())
            return current;
        if (!folderfiles::makeFolderAt(current.get(), folder))
            return Fd();
        // The argument is evaluated before reset() closes the old descriptor, so the parent is
        // still open while its child is being opened. A failed open leaves current invalid, which
        // the next round or the caller notices.
        current.reset(folderfiles::openFolderAt(current.get(), folder));
    }
    return current;
}

// The entry's date and time are local time; they become the file's modification time.
bool setFileDosTime(int fd, const tm_unz& date) {
    std::tm local{};
    // minizip gives the full year and std::tm counts from 1900, so 2015 becomes 115. Months start
    // at 0 in both and need no shift.
    local.tm_year = int(date.tm_year) - 1900;
    local.tm_mon = int(date.tm_mon);
    local.tm_mday = int(date.tm_mday);
    local.tm_hour = int(date.tm_hour);
    local.tm_min = int(date.tm_min);
    local.tm_sec = int(date.tm_sec);
    // Zip times do not say whether summer time applied; -1 lets mktime work it out for that date.
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    if (seconds == std::time_t(-1))
        return true; // an impossible date in the archive leaves the time of writing
    return folderfiles::setModified(fd, seconds);
}

// What may still be written: by the total cap, and by the ratio to the archive's size.
struct ExtractionBudget {
    std::uint64_t capLeft;
    std::uint64_t ratioLeft;

    // The refusal for writing bytes more, or None.
    ArchiveRefusal refusalFor(std::uint64_t bytes) const {
        // The cap is tested first, so bytes that pass both bounds are reported as TooLarge.
        if (bytes > capLeft)
            return ArchiveRefusal::TooLarge;
        return bytes > ratioLeft ? ArchiveRefusal::ArchiveCompressionRatio : ArchiveRefusal::None;
    }
    // Call only after refusalFor(bytes) gave None: the counters are unsigned, and taking off more
    // than is left would wrap round to a huge allowance.
    void spend(std::uint64_t bytes) {
        capLeft -= bytes;
        ratioLeft -= bytes;
    }
};

ExtractionBudget budgetFor(const std::string& archivePath, const UnzipLimits& limits) {
    const auto facts = folderfiles::factsOf(archivePath);
    // An archive whose size cannot be read counts as 0 bytes, which leaves the fixed allowance as
    // the whole ratio budget.
    const std::uint64_t archiveBytes = facts ? facts->size : 0;
    // At least 1, because the overflow test below divides by it.
    const std::uint64_t ratio = std::max<std::uint64_t>(limits.maxArchiveRatio, 1);
    // Tests by division whether the sum would overflow and then uses the largest value instead.
    // With the default limits an archive of 10000 bytes may yield 1048576 + 10000 * 200 = 3048576
    // bytes.
    const std::uint64_t byRatio = archiveBytes > (UINT64_MAX - limits.ratioAllowanceBytes) / ratio
                                      ? UINT64_MAX
                                      : limits.ratioAllowanceBytes + archiveBytes * ratio;
    return {limits.maxTotalBytes, byRatio};
}

// Whether the entry is the wanted file at the archive's top.
bool isWanted(const EntryPath& path, const WantedEntry& wanted) {
    // The sizes must be equal before std::equal runs, for it reads as many characters of
    // wanted.name as bareName has.
    if (!path.folders.empty() || path.bareName.size() != wanted.name.size())
        return false;
    if (!wanted.anyCase)
        return path.bareName == wanted.name;
    return std::equal(path.bareName.begin(), path.bareName.end(), wanted.name.begin(), [](char a, char b) {
        // std::tolower is undefined for negative values, which the bytes of non-ASCII UTF-8
        // letters are where char is signed; hence the casts.
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

ArchiveRefusal copyEntryData(unzFile archive, int fd, std::uint64_t declaredSize, ExtractionBudget& budget,
                             const StopCheck& stop) {
    std::array<char, transferBufferSize> buffer;
    std::uint64_t copied = 0;
    for (;;) {
        if (stop && stop())
            return ArchiveRefusal::Stopped;
        // The library ends an entry when its compressed data runs out, wherever its text stood.
        const int read = unzReadCurrentFile(archive, buffer.data(), unsigned(buffer.size()));
        // An entry that declares 10 bytes and ends after 7 arrives here with copied at 7 and is
        // refused as ShorterThanDeclared.
        if (read == 0)
            return copied == declaredSize ? ArchiveRefusal::None : ArchiveRefusal::ShorterThanDeclared;
        if (read < 0)
            return read == UNZ_CRCERROR ? ArchiveRefusal::BadCrc : ArchiveRefusal::DamagedEntry;
        copied += std::uint64_t(read);
        // Tested before the write, so the block that passes the declared size does not reach the
        // file.
        if (copied > declaredSize)
            return ArchiveRefusal::LongerThanDeclared;
        // The caller has compared the declared size with the budget; here the bytes that really
        // come out are charged, block by block.
        if (const ArchiveRefusal refusal = budget.refusalFor(std::uint64_t(read));
            refusal != ArchiveRefusal::None)
            return refusal;
        budget.spend(std::uint64_t(read));
        if (!writeAll(fd, buffer.data(), std::size_t(read)))
            return ArchiveRefusal::WriteFailed;
    }
}

// Decided from the sizes the archive declares, before anything is written; minizip never hands
// out more than the declared size.
bool expandsTooFar(const unz_file_info64& info, const UnzipLimits& limits) {
    // With the default limits an entry declaring 2000000 bytes needs at least 2000000 / 200 =
    // 10000 compressed bytes; 9999 are refused. Dividing instead of multiplying the compressed
    // size cannot overflow. Entries up to the allowance pass at whatever ratio.
    return info.uncompressed_size > limits.ratioAllowanceBytes &&
           info.compressed_size < info.uncompressed_size / limits.maxCompressionRatio;
}

// Writes the current entry to its place below rootFd, unless a wanted entry is named and this is
// not it (or one was written already); on failure nothing of it stays.
ArchiveRefusal extractCurrentEntry(unzFile archive, int rootFd, const UnzipLimits& limits,
                                   ExtractionBudget& budget, std::string& entryName,
                                   const WantedEntry* wanted, bool& wantedDone, const StopCheck& stop) {
    unz_file_info64 info{};
    // The first call fetches only the fixed fields, so the name's length is known before a buffer
    // is filled with it.
    if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return ArchiveRefusal::DamagedDirectory;
    // A name that does not fit is refused rather than cut, since a cut name would be a different
    // file.
    if (info.size_filename == 0 || info.size_filename >= nameBufferSize)
        return ArchiveRefusal::UnsafeEntryName;
    std::array<char, nameBufferSize> name{};
    if (unzGetCurrentFileInfo64(archive, &info, name.data(), unsigned(name.size()), nullptr, 0, nullptr, 0) !=
        UNZ_OK)
        return ArchiveRefusal::DamagedDirectory;
    const std::string_view nameText(name.data(), info.size_filename);
    // A NUL inside the name would end it early for code that takes C strings, so the name checked
    // and the name used could differ.
    if (nameText.find('\0') != std::string_view::npos)
        return ArchiveRefusal::UnsafeEntryName;
    if (!splitEntryName(nameText))
        return ArchiveRefusal::UnsafeEntryName;
    // From here on a refusal carries the entry's name. The refusals above leave it empty, as
    // extractEntries cleared it.
    entryName = nameText;
    const std::optional<EntryPath> path = splitEntryName(nameText);

    // An entry passed over returns None so that the walk goes on. Its name has been checked by
    // then, its encryption flag and sizes have not.
    if (wanted) {
        if (wantedDone || !path || !isWanted(*path, *wanted))
            return ArchiveRefusal::None;
        // Set before the entry is written, so a second entry that matches is passed over.
        wantedDone = true;
    }
    if (!path)
        return ArchiveRefusal::UnsafeEntryName;
    if (path->bareName.empty())
        return makeDirectories(rootFd, path->folders).valid() ? ArchiveRefusal::None
                                                              : ArchiveRefusal::WriteFailed;

    // The checks from here to the ratio budget use only what the directory declares. They come
    // before makeDirectories, so an entry they refuse leaves no new folder behind.
    if ((info.flag & encryptedFlag) != 0)
        return ArchiveRefusal::EncryptedEntry;
    if (info.uncompressed_size > budget.capLeft)
        return ArchiveRefusal::TooLarge;
    if (expandsTooFar(info, limits))
        return ArchiveRefusal::CompressionRatio;
    if (info.uncompressed_size > budget.ratioLeft)
        return ArchiveRefusal::ArchiveCompressionRatio;
    // Kept open to the end of the method, because both creating the file and removing it after a
    // failure go through this descriptor.
    const Fd parent = makeDirectories(rootFd, path->folders);
    if (!parent.valid())
        return ArchiveRefusal::WriteFailed;
    // Opened before the file is created, so an entry that cannot be opened leaves no empty file.
    if (unzOpenCurrentFile(archive) != UNZ_OK)
        return ArchiveRefusal::DamagedEntry;
    Fd file(folderfiles::createFileAt(parent.get(), path->bareName));
    ArchiveRefusal refusal = file.valid()
                                 ? copyEntryData(archive, file.get(), info.uncompressed_size, budget, stop)
                                 : ArchiveRefusal::WriteFailed;
    // Closing the entry checks its CRC, which the library does only once the declared size was read.
    const bool closed = unzCloseCurrentFile(archive) == UNZ_OK;
    // The answer of the close counts only when the copy succeeded; an earlier refusal such as
    // Stopped is the one to report.
    if (refusal == ArchiveRefusal::None && !closed)
        refusal = ArchiveRefusal::BadCrc;
    // Must follow the last write, which would set the modification time to now again.
    if (refusal == ArchiveRefusal::None && !setFileDosTime(file.get(), info.tmu_date))
        refusal = ArchiveRefusal::WriteFailed;
    // When the file could not be created nothing is removed, so whatever already has that name
    // stays.
    if (file.valid()) {
        // A write error may show only at the close, so its result counts. release() keeps the
        // destructor from closing the descriptor a second time, and the close comes before the
        // removal because Windows as a rule does not delete an open file.
        if (!lockedfiles::close(file.release()) && refusal == ArchiveRefusal::None)
            refusal = ArchiveRefusal::WriteFailed;
        if (refusal != ArchiveRefusal::None)
            folderfiles::removeAt(parent.get(), path->bareName);
    }
    return refusal;
}

UnzipResult extractEntries(unzFile archive, int rootFd, const UnzipLimits& limits, ExtractionBudget budget,
                           const WantedEntry* wanted, const StopCheck& stop) {
    UnzipResult result;
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(archive, &global) != UNZ_OK) {
        result.refusal = ArchiveRefusal::DamagedDirectory;
        return result;
    }
    // No entries is a success with nothing written.
    if (global.number_entry == 0)
        return result;
    if (global.number_entry > limits.maxEntries) {
        result.refusal = ArchiveRefusal::TooManyEntries;
        return result;
    }
    if (unzGoToFirstFile(archive) != UNZ_OK) {
        result.refusal = ArchiveRefusal::DamagedDirectory;
        return result;
    }
    bool wantedDone = false;
    // The walk goes on after the wanted entry is written, so a bad name or a damaged record
    // further on still fails the call. Files completed before a failure stay in the folder.
    for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
        result.entryName.clear();
        // An archive may hold tens of thousands of entries before the wanted one.
        if (stop && stop()) {
            result.refusal = ArchiveRefusal::Stopped;
            return result;
        }
        result.refusal =
            extractCurrentEntry(archive, rootFd, limits, budget, result.entryName, wanted, wantedDone, stop);
        if (!result.ok())
            return result;
        // Moves on only when another entry is due: past the last one minizip reports the end of
        // the list, which is not UNZ_OK.
        if (i + 1 < global.number_entry && unzGoToNextFile(archive) != UNZ_OK) {
            result.refusal = ArchiveRefusal::DamagedDirectory;
            return result;
        }
    }
    result.entryName.clear();
    return result;
}

// The file's modification time as local time; zero (unset) when it cannot be read.
tm_zip getFileDosTime(int fd) {
    const auto facts = folderfiles::factsOf(fd);
    return facts ? zipentry::localDate(facts->modified) : tm_zip{};
}

bool openZipEntry(zipFile archive, const std::string& name, int sourceFd, std::uint64_t size) {
    zip_fileinfo info{};
    info.tmz_date = getFileDosTime(sourceFd);
    const unsigned long flags = zipentry::nameFlags(name);
    // Zip entries hold deflate data without a zlib header, which the negative window bits ask for.
    // The need for zip64 fields is settled from the file's size beforehand, since the entry's
    // header goes out before its data.
    return zipOpenNewFileInZip4_64(archive, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   compressionLevel, 0, -MAX_WBITS, memoryLevel, Z_DEFAULT_STRATEGY, nullptr,
                                   0, 0, flags, zipentry::needsZip64(size)) == ZIP_OK;
}

bool addFileToZip(zipFile archive, const std::string& name, int sourceFd) {
    // Checked before the entry is opened, so a folder or a device adds nothing to the archive.
    const auto facts = folderfiles::factsOf(sourceFd);
    if (!facts || !facts->regular)
        return false;
    if (!openZipEntry(archive, name, sourceFd, facts->size))
        return false;
    std::array<char, transferBufferSize> buffer;
    bool ok = true;
    for (;;) {
        const std::int64_t read = folderfiles::read(sourceFd, buffer.data(), buffer.size());
        // Zero is the end of the file and a negative value an error; only the first leaves ok
        // true.
        if (read <= 0) {
            ok = read == 0;
            break;
        }
        if (zipWriteInFileInZip(archive, buffer.data(), unsigned(read)) != ZIP_OK) {
            ok = false;
            break;
        }
    }
    // The close stands first in the condition so that it also runs after a failed read or write.
    return zipCloseFileInZip(archive) == ZIP_OK && ok;
}

// minizip cannot open an archive whose end record is all there is (it starts at offset 0).
bool isEmptyArchive(const std::string& archivePath) {
    constexpr std::size_t endRecordSize = 22;
    const Fd fd(folderfiles::openForReading(archivePath));
    std::array<unsigned char, endRecordSize> record{};
    const auto facts = fd.valid() ? folderfiles::factsOf(fd.get()) : std::nullopt;
    // Asks for exactly the 22 fixed bytes of an end record; a shorter file gives fewer and cannot
    // be an empty archive.
    if (!facts || folderfiles::read(fd.get(), reinterpret_cast<char*>(record.data()), record.size()) !=
                      std::int64_t(record.size()))
        return false;
    // The record's numbers are little-endian: the bytes 5 and 0 read as 5.
    const unsigned entries = record[10] | unsigned(record[11]) << 8;
    const unsigned commentSize = record[20] | unsigned(record[21]) << 8;
    // The size must match exactly, so that nothing else is in the file: with a comment of 5 bytes
    // it must be 27 bytes long.
    return std::memcmp(record.data(), "PK\x05\x06", 4) == 0 && entries == 0 &&
           facts->size == endRecordSize + commentSize;
}

UnzipResult extractFrom(const std::string& archivePath, const std::string& folder, const UnzipLimits& limits,
                        const WantedEntry* wanted, const StopCheck& stop) {
    UnzipResult result;
    const Fd root(folderfiles::openFolder(folder));
    if (!root.valid()) {
        result.refusal = ArchiveRefusal::TargetFolderMissing;
        return result;
    }
    ArchiveInput input(archivePath, stop);
    unzFile archive = input.openArchive();
    if (!archive) {
        // The stop is looked at first, because a read refused for it also makes the opening fail
        // and would pass for NotAZip. An empty archive falls through both tests and returns as a
        // success.
        if (input.stopSeen())
            result.refusal = ArchiveRefusal::Stopped;
        else if (!input.isOpen() || !isEmptyArchive(archivePath))
            result.refusal = ArchiveRefusal::NotAZip;
        return result;
    }
    result = extractEntries(archive, root.get(), limits, budgetFor(archivePath, limits), wanted, stop);
    unzClose(archive);
    // A read refused for the stop fails whatever minizip was doing.
    if (!result.ok() && input.stopSeen())
        result.refusal = ArchiveRefusal::Stopped;
    return result;
}

} // namespace

UnzipResult extractArchive(const std::string& archivePath, const std::string& folder,
                           const UnzipLimits& limits, const StopCheck& stop) {
    return extractFrom(archivePath, folder, limits, nullptr, stop);
}

UnzipResult extractWantedEntry(const std::string& archivePath, const std::string& folder,
                               const WantedEntry& wanted, const UnzipLimits& limits, const StopCheck& stop) {
    return extractFrom(archivePath, folder, limits, &wanted, stop);
}

int unzipArchive(const std::string& archivePath, const std::string& folder, const UnzipLimits& limits) {
    return extractArchive(archivePath, folder, limits).ok() ? 1 : 0;
}

int zipSingleFile(const std::string& folder, const std::string& fileName, const std::string& archivePath) {
    // An empty name would make the path below point at the folder itself.
    if (fileName.empty())
        return 0;
    const std::string sourcePath = (folder.empty() ? std::string(".") : folder) + "/" + fileName;
    const Fd source(folderfiles::openForReading(sourcePath));
    if (!source.valid())
        return 0;

    // The archive is written beside its final name and moved there only when complete.
    PartFile part(archivePath);
    if (!part.valid())
        return 0;
    bool ok = false;
    if (zipFile archive = ziparchivefiles::createArchive(part.path())) {
        ok = addFileToZip(archive, fileName, source.get());
        // zipClose writes the central directory, so its failure spoils the archive. It runs after
        // a failed addFileToZip as well, because it also frees the handle.
        ok = zipClose(archive, nullptr) == ZIP_OK && ok;
    }
    // moveIntoPlace is reached only when ok is true, so a failed run does not touch a file already
    // at archivePath.
    return ok && part.moveIntoPlace() ? 1 : 0;
}
