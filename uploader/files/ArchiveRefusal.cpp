/*
 * Turns a refusal kind into one sentence without a closing full stop, either a fixed text or one
 * that opens with the entry's name.
 */
#include "files/ArchiveRefusal.h"

std::string archiveRefusalText(ArchiveRefusal refusal, const std::string& entryName) {
    // Built for every kind, though only the kinds about a single entry use it. With the default
    // empty name those sentences still come out, with nothing between the quotes.
    const std::string entry = "The entry \"" + entryName + "\"";
    switch (refusal) {
    case ArchiveRefusal::None:
        return {};
    case ArchiveRefusal::NotAZip:
        return "The file is not a zip archive or cannot be read";
    case ArchiveRefusal::DamagedDirectory:
        return "The directory of the zip archive is damaged";
    case ArchiveRefusal::TargetFolderMissing:
        return "The folder to extract the archive into does not exist";
    case ArchiveRefusal::TooManyEntries:
        return "The archive holds more entries than a measurement file can";
    // The name is left out here, so the sentence is the same whatever characters the entry's name
    // holds.
    case ArchiveRefusal::UnsafeEntryName:
        return "The archive holds an entry whose name leads out of its folder, is not a plain name or is "
               "256 bytes or longer";
    case ArchiveRefusal::EncryptedEntry:
        return entry + " is encrypted";
    case ArchiveRefusal::TooLarge:
        return entry + " would make the extracted files larger than a measurement file can be";
    case ArchiveRefusal::CompressionRatio:
        return entry + " expands far more than measurement data can";
    // This concerns all extracted files together; the entry named is the one that would take them
    // over the limit, not necessarily one that expands much itself.
    case ArchiveRefusal::ArchiveCompressionRatio:
        return entry + " would make the extracted files expand far more than measurement data can";
    case ArchiveRefusal::LongerThanDeclared:
        return entry + " holds more data than the archive declares for it";
    case ArchiveRefusal::ShorterThanDeclared:
        return entry + " is damaged: its data ends before the size the archive declares for it";
    case ArchiveRefusal::DamagedEntry:
        return entry + " cannot be read: its data is damaged or compressed in an unknown way";
    case ArchiveRefusal::BadCrc:
        return entry + " is damaged: its checksum does not match";
    case ArchiveRefusal::WriteFailed:
        return entry + " could not be written to the disk";
    case ArchiveRefusal::Stopped:
        return "The extraction was stopped";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new kind lacks its sentence.
    return {};
}
