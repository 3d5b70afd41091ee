#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

// Builds zip archives for tests, with whatever entry names, modes and flags a case needs.
namespace testsupport {

struct ZipEntryPlan {
    std::string name;
    QByteArray data;
    bool deflate = true;
    // DOS date fields of the entry: year, month (1-12), day, hour, minute, second; zero: unset.
    int date[6] = {2015, 9, 11, 7, 5, 30};
    unsigned long externalAttributes = 0;
    unsigned long versionMadeBy = 0;
    unsigned long flagBase = 0;
};

// Writes the archive; false when minizip refused.
bool writeZip(const QString& path, const std::vector<ZipEntryPlan>& entries);

// Convenience: one deflated entry.
bool writeZip(const QString& path, const std::string& name, const QByteArray& data);

// One deflated entry whose text is head, then repeated `times` times, then tail: each part is
// deflated once, so an archive of a few hundred kilobytes can hold gigabytes of text.
bool writeRepeatingZip(const QString& path, const std::string& name, const QByteArray& head,
                       const QByteArray& repeated, std::uint64_t times, const QByteArray& tail);

// One deflated entry whose stream starts with emptyBlocks empty stored blocks (five bytes each,
// inflating to nothing), then holds the text: a small text behind megabytes of compressed input.
bool writePaddedZip(const QString& path, const std::string& name, std::uint64_t emptyBlocks,
                    const QByteArray& text);

// Flips every bit of the byte at the first occurrence of needle in the file.
bool flipByteAt(const QString& path, const QByteArray& needle);

// Overwrites `count` bytes of the last entry's stored data, ending `distanceFromEnd` bytes before
// that data ends (zip64 not used), with bytes of a fixed pseudo-random sequence: the damage a disk or
// a transfer leaves. The sizes and checksum the archive declares stay.
bool damageLastEntryData(const QString& path, qsizetype count, qsizetype distanceFromEnd = 0);

// Makes every header of the archive (zip64 not used) declare this uncompressed size; the data stays.
bool declareUncompressedSize(const QString& path, std::uint32_t size);

QByteArray readFile(const QString& path);
bool writeFile(const QString& path, const QByteArray& data);

// The entries of an archive as minizip reads them.
struct ZipEntryInfo {
    std::string name;
    unsigned long method = 0;
    unsigned long flag = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint64_t compressedSize = 0;
    int date[6] = {};
};
std::vector<ZipEntryInfo> listZip(const QString& path);

// The names below the folder (recursively, relative, sorted), links marked with " -> target".
std::vector<std::string> listTree(const QString& folder);

} // namespace testsupport
