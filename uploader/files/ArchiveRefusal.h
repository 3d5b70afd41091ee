#pragma once

#include <string>

// Why an archive was refused or could not be extracted, one kind per cause.
enum class ArchiveRefusal {
    None,
    NotAZip,
    DamagedDirectory,
    TargetFolderMissing,
    TooManyEntries,
    UnsafeEntryName,
    EncryptedEntry,
    TooLarge,
    CompressionRatio,
    ArchiveCompressionRatio,
    LongerThanDeclared,
    ShorterThanDeclared,
    DamagedEntry,
    BadCrc,
    WriteFailed,
    Stopped, // the reader asked to stop
};

// A sentence for the user and the log, naming the entry where one is concerned.
std::string archiveRefusalText(ArchiveRefusal refusal, const std::string& entryName = {});
