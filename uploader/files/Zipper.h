#pragma once

#include "files/ArchiveRefusal.h"

#include <cstdint>
#include <functional>
#include <string>

// The program's two archive routines on minizip. Paths, file names and wanted names are UTF-8
// (QString::toStdString), as the archive holds names; an entry's name in a result is the
// archive's. An entry is written under the name the archive gives it on both systems, never a
// look-alike. The process's current folder is never changed, so calls from several threads may
// overlap.

// Bounds that one extraction may not pass; an archive that would pass one is refused.
struct UnzipLimits {
    std::uint64_t maxTotalBytes = std::uint64_t(8) << 30;
    std::uint64_t maxEntries = 65535;
    // Past ratioAllowanceBytes, an entry may expand to at most this many times its compressed
    // size. Measurement text compresses far less; only crafted data goes beyond.
    std::uint64_t maxCompressionRatio = 200;
    std::uint64_t ratioAllowanceBytes = std::uint64_t(1) << 20;
    // All entries together may expand to at most ratioAllowanceBytes and this many times the
    // archive's size, however small each entry is.
    std::uint64_t maxArchiveRatio = 200;
};

// Asked at each entry of the archive, the ones passed over included, while an entry is written at
// every 16 KiB of it, and before every read of the archive (at most 16 KiB): true ends the
// extraction with the refusal Stopped, and the entry's file is removed.
using StopCheck = std::function<bool()>;

// Why an extraction stopped: one kind per refusal, with the entry it stopped at.
struct UnzipResult {
    ArchiveRefusal refusal = ArchiveRefusal::None;
    std::string entryName;
    bool ok() const { return refusal == ArchiveRefusal::None; }
};

// The archive must be a regular file (a link to one is followed): a FIFO or a device is refused as
// NotAZip at once, without waiting for it.
//
// Extracts every entry of the archive into the existing folder, in archive order; extraction stops
// at the first entry that fails and the file of that entry is removed. Refused: entry names that
// are absolute, carry a drive letter, a ".." part, a NUL byte or 256 bytes or more, or a part that
// Windows would change or reserve (filenames::faultOf: a trailing dot, CON, a colon...); encrypted
// entries; entries that yield more or fewer bytes than they declare, whose checksum differs or that
// expand beyond the ratio; archives past the limits, the total written included. Links are never
// made: every entry becomes a plain file or folder, and no existing link is followed.
UnzipResult extractArchive(const std::string& archivePath, const std::string& folder,
                           const UnzipLimits& limits = {}, const StopCheck& stop = {});

// The one entry a reader of an archive wants: a file at the archive's top (no folder part).
struct WantedEntry {
    std::string name;
    bool anyCase = false; // letters of the name match in either case
};

// Extracts only the wanted entry (the first that matches) into the existing folder under its name
// in the archive; every other entry is only checked as extractArchive checks it. Nothing is
// extracted and nothing refused when no entry matches.
UnzipResult extractWantedEntry(const std::string& archivePath, const std::string& folder,
                               const WantedEntry& wanted, const UnzipLimits& limits = {},
                               const StopCheck& stop = {});

// extractArchive's answer as 1 when every entry was extracted, 0 otherwise.
int unzipArchive(const std::string& archivePath, const std::string& folder, const UnzipLimits& limits = {});

// Writes a new archive holding folder/fileName as its one entry, named fileName, deflated at level
// 5 and dated with the file's modification time. 1 on success. On failure no archive is left
// behind and a file already at archivePath stays as it was.
int zipSingleFile(const std::string& folder, const std::string& fileName, const std::string& archivePath);
