#include "files/PartFile.h"

#include "files/PartFileSteps.h"
#include "platform/os/FolderFiles.h"
#include "platform/os/LockedFiles.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace {

// A part's name: the target's name, the program's mark, random hex digits and check digits, a
// digest of the target's file name and the random digits. A file that only has a part's shape (a
// user's own file, another program's part) does not carry the check digits and is never taken for
// a part.
constexpr std::string_view partMark = ".zeredira-part-";
constexpr std::size_t randomDigits = 8;
constexpr std::size_t checkDigits = 8;
constexpr int creationAttempts = 8;
constexpr std::size_t writeBackStep = 8 << 20;

std::string hexDigits(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

std::string checkDigitsFor(std::string_view targetName, std::string_view random) {
    // FNV-1a over the two, folded to 32 bits.
    std::uint64_t digest = 0xcbf29ce484222325;
    for (const std::string_view piece : {targetName, std::string_view("/"), random}) {
        for (const unsigned char c : piece) {
            digest ^= c;
            digest *= 0x100000001b3;
        }
    }
    return hexDigits(static_cast<std::uint32_t>(digest ^ (digest >> 32)));
}

bool isPartName(std::string_view name) {
    const std::size_t suffix = partMark.size() + randomDigits + checkDigits;
    if (name.size() <= suffix)
        return false;
    const std::string_view targetName = name.substr(0, name.size() - suffix);
    const std::string_view random = name.substr(name.size() - randomDigits - checkDigits, randomDigits);
    return name.substr(targetName.size(), partMark.size()) == partMark &&
           name.substr(name.size() - checkDigits) == checkDigitsFor(targetName, random);
}

std::string_view fileNameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The name still names the file open on fd: a sweep may have removed it before the lock was taken.
bool stillNamed(int fd, const std::string& path) {
    return lockedfiles::stillNamed(fd, path);
}

} // namespace

PartFile::PartFile(const std::string& targetPath) : targetPath_(targetPath) {
    removeAbandonedPartFiles(folderOf(targetPath));
    for (int attempt = 0; attempt < creationAttempts && lock_ < 0; ++attempt) {
        const std::string random = hexDigits(lockedfiles::unguessableNumber());
        std::string path =
            targetPath + std::string(partMark) + random + checkDigitsFor(fileNameOf(targetPath), random);
        // A name taken already (or a failed creation) is tried again with other digits.
        const int fd = lockedfiles::createNew(path);
        if (fd < 0)
            continue;
        partFileSteps().created(path);
        if (lockedfiles::lock(fd, lockedfiles::Wait::UntilFree) && stillNamed(fd, path)) {
            lock_ = fd;
            path_ = std::move(path);
        } else {
            lockedfiles::close(fd);
        }
    }
}

PartFile::~PartFile() {
    if (lock_ < 0)
        return;
    lockedfiles::remove(path_);
    lockedfiles::close(lock_);
}

void PartFile::wrote(std::size_t bytes) {
    notSent_ += bytes;
    if (lock_ < 0 || notSent_ < writeBackStep)
        return;
    notSent_ = 0;
    partFileSteps().startWriteBack(lock_);
}

bool PartFile::moveIntoPlace() {
    if (lock_ < 0)
        return false;
    // The data first, then the name, then the folder's entry: once this returns true, a power cut
    // leaves the whole file under the target's name.
    PartFileSteps& steps = partFileSteps();
    steps.written(path_);
    const lockedfiles::Move move =
        steps.flushData(lock_, path_) ? steps.moveToNewName(path_, targetPath_) : lockedfiles::Move::Failed;
    nameTaken_ = move == lockedfiles::Move::NameTaken;
    const bool placed = move == lockedfiles::Move::Done && steps.flushFolder(folderOf(targetPath_));
    if (!placed) {
        // A name that may not last is taken back, as any failed write leaves none. A move that
        // failed on its way to the disk may have named the target too: the part's name is gone
        // then. The move never goes over a file, so the target is this part's.
        const bool moved = move == lockedfiles::Move::Done ||
                           (move == lockedfiles::Move::Failed && !lockedfiles::stillNamed(lock_, path_));
        lockedfiles::remove(moved ? targetPath_ : path_);
    }
    lockedfiles::close(lock_);
    lock_ = -1;
    return placed;
}

void removeAbandonedPartFiles(const std::string& folder) {
    const auto names = folderfiles::namesIn(folder);
    if (!names)
        return;
    for (const std::string& name : *names) {
        if (!isPartName(name))
            continue;
        const std::string path = folder + "/" + name;
        const int fd = lockedfiles::openRegular(path);
        if (fd < 0)
            continue;
        // A writer holds its part locked until the part is moved or removed; the lock ends with it.
        if (lockedfiles::lock(fd, lockedfiles::Wait::Never) && stillNamed(fd, path))
            lockedfiles::remove(path);
        lockedfiles::close(fd);
    }
}
