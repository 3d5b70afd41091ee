/*
 * Writes test archives, patches their bytes on disk and lists them back. writeZip lets minizip
 * compress each entry, while writeRepeatingZip and writePaddedZip open the entry raw, write
 * ready-made deflate pieces and supply the size and CRC themselves. The patching functions read
 * the whole file, change bytes in place and write it back at the same length. Once an archive is
 * open, the writers close it even after a failed step and return the combined result.
 */
#include "testsupport/ZipFixture.h"

#include "files/ZipArchiveFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <iterator>
#include <minizip/unzip.h>
#include <minizip/zip.h>

namespace testsupport {

bool writeZip(const QString& path, const std::vector<ZipEntryPlan>& entries) {
    zipFile archive = ziparchivefiles::createArchive(path.toStdString());
    if (!archive)
        return false;
    // After the first failure ok skips the remaining minizip calls, but zipClose still runs, since
    // it releases the archive handle.
    bool ok = true;
    for (const ZipEntryPlan& entry : entries) {
        zip_fileinfo info{};
        info.tmz_date.tm_year = unsigned(entry.date[0]);
        // minizip counts months from 0, so a planned 9 is passed as 8; listZip adds the 1 back.
        info.tmz_date.tm_mon = unsigned(entry.date[1] - 1);
        info.tmz_date.tm_mday = unsigned(entry.date[2]);
        info.tmz_date.tm_hour = unsigned(entry.date[3]);
        info.tmz_date.tm_min = unsigned(entry.date[4]);
        info.tmz_date.tm_sec = unsigned(entry.date[5]);
        info.external_fa = entry.externalAttributes;
        // Method 0 stores the data as it is. The negative window size asks for deflate data
        // without a zlib header, the form zip entries hold.
        ok = ok && zipOpenNewFileInZip4_64(archive, entry.name.c_str(), &info, nullptr, 0, nullptr, 0,
                                           nullptr, entry.deflate ? Z_DEFLATED : 0, entry.deflate ? 5 : 0, 0,
                                           -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, entry.versionMadeBy,
                                           entry.flagBase, 0) == ZIP_OK;
        ok =
            ok && zipWriteInFileInZip(archive, entry.data.constData(), unsigned(entry.data.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(archive) == ZIP_OK;
    }
    return zipClose(archive, nullptr) == ZIP_OK && ok;
}

bool writeZip(const QString& path, const std::string& name, const QByteArray& data) {
    ZipEntryPlan entry;
    entry.name = name;
    entry.data = data;
    return writeZip(path, {entry});
}

namespace {

// A raw deflate stream of its own for text: ended by a sync flush (not final, on a byte boundary) or
// as the final block. Streams like it joined in order make one stream of their texts.
QByteArray deflatedAlone(const QByteArray& text, bool last) {
    // A fresh stream has no earlier text to refer back to, so the piece inflates to the same text
    // whatever pieces stand before it.
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // The whole text must go through in a single deflate call. The 16 bytes on top of the bound
    // leave room for the empty block that a sync flush appends.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(text.size())) + 16), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    // Finishing must report the stream's end; a flush reports Z_OK and must have taken all the
    // input. An empty result can stand for failure because even an empty text deflates to a few
    // bytes.
    const bool ok = last ? result == Z_STREAM_END : result == Z_OK && stream.avail_in == 0;
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return ok ? out : QByteArray();
}

std::uint32_t crcOf(const QByteArray& text) {
    return std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text.constData()), uInt(text.size())));
}

} // namespace

bool writeRepeatingZip(const QString& path, const std::string& name, const QByteArray& head,
                       const QByteArray& repeated, std::uint64_t times, const QByteArray& tail) {
    // Only the tail carries the final block: a reader stops inflating there and would miss any
    // piece after it.
    const QByteArray parts[] = {deflatedAlone(head, false), deflatedAlone(repeated, false),
                                deflatedAlone(tail, true)};
    if (std::any_of(std::begin(parts), std::end(parts), [](const QByteArray& p) { return p.isEmpty(); }))
        return false;
    // The CRC of the repeats, by doubling.
    std::uint32_t crc = crcOf(head);
    // power is the CRC of the repeated text joined 1, 2, 4 and so on times, and powerLength is the
    // length of that run. Each set bit of times appends one run: for 5 (binary 101) the first
    // round appends 1 copy, the second only doubles and the third appends 4. The order of the runs
    // does not matter, as they consist of the same text. With times 0 the CRC stays that of the
    // head.
    std::uint32_t power = crcOf(repeated);
    std::uint64_t powerLength = std::uint64_t(repeated.size());
    for (std::uint64_t left = times; left > 0; left >>= 1) {
        if (left & 1)
            crc = std::uint32_t(crc32_combine64(crc, power, z_off64_t(powerLength)));
        power = std::uint32_t(crc32_combine64(power, power, z_off64_t(powerLength)));
        powerLength *= 2;
    }
    crc = std::uint32_t(crc32_combine64(crc, crcOf(tail), z_off64_t(tail.size())));
    const std::uint64_t textSize =
        std::uint64_t(head.size()) + std::uint64_t(repeated.size()) * times + std::uint64_t(tail.size());

    zipFile archive = ziparchivefiles::createArchive(path.toStdString());
    if (!archive)
        return false;
    zip_fileinfo info{};
    // The 1 after the level opens the entry raw, so minizip writes the deflated pieces unchanged.
    // The last argument turns on zip64 from a text size of 0xffffffff, the value that a 32-bit
    // size field reserves to point to the zip64 field.
    bool ok = zipOpenNewFileInZip4_64(archive, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      Z_DEFLATED, 9, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0,
                                      textSize >= 0xffffffffu) == ZIP_OK;
    const auto write = [&](const QByteArray& bytes) {
        ok = ok && zipWriteInFileInZip(archive, bytes.constData(), unsigned(bytes.size())) == ZIP_OK;
    };
    write(parts[0]);
    for (std::uint64_t i = 0; i < times && ok; ++i)
        write(parts[1]);
    write(parts[2]);
    // minizip saw only compressed bytes, so the length and CRC of the inflated text must be given
    // here.
    ok = ok && zipCloseFileInZipRaw64(archive, textSize, crc) == ZIP_OK;
    return zipClose(archive, nullptr) == ZIP_OK && ok;
}

bool writePaddedZip(const QString& path, const std::string& name, std::uint64_t emptyBlocks,
                    const QByteArray& text) {
    // Not final, stored, then the lengths 0 and ~0 on a byte boundary.
    const QByteArray emptyBlock("\x00\x00\x00\xff\xff", 5);
    // The padding goes out in runs of up to 4096 blocks, or 20480 bytes: 10000 blocks take writes
    // of 4096, 4096 and 1808.
    constexpr std::uint64_t blocksPerWrite = 4096;
    const QByteArray padding = emptyBlock.repeated(qsizetype(blocksPerWrite));
    // Each padding block ends on a byte boundary and is not final, so this stream can follow
    // directly and end the entry.
    const QByteArray last = deflatedAlone(text, true);
    if (last.isEmpty())
        return false;
    zipFile archive = ziparchivefiles::createArchive(path.toStdString());
    if (!archive)
        return false;
    zip_fileinfo info{};
    bool ok =
        zipOpenNewFileInZip4_64(archive, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9,
                                1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0, 0) == ZIP_OK;
    const auto write = [&](const char* bytes, std::size_t size) {
        ok = ok && zipWriteInFileInZip(archive, bytes, unsigned(size)) == ZIP_OK;
    };
    for (std::uint64_t left = emptyBlocks; left > 0 && ok;) {
        const std::uint64_t blocks = std::min(left, blocksPerWrite);
        write(padding.constData(), std::size_t(blocks * 5));
        left -= blocks;
    }
    write(last.constData(), std::size_t(last.size()));
    // The padding inflates to nothing, so the size and CRC are those of the text alone.
    ok = ok && zipCloseFileInZipRaw64(archive, std::uint64_t(text.size()), crcOf(text)) == ZIP_OK;
    return zipClose(archive, nullptr) == ZIP_OK && ok;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives the same empty array as an empty file. The functions that
    // look for the end record then find none and return false.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

bool flipByteAt(const QString& path, const QByteArray& needle) {
    QByteArray bytes = readFile(path);
    const qsizetype at = bytes.indexOf(needle);
    if (at < 0)
        return false;
    // Inverts all eight bits, so the byte surely changes: 0x50 becomes 0xaf.
    bytes[at] = char(~bytes[at]);
    return writeFile(path, bytes);
}

namespace {

std::uint32_t readLe(const QByteArray& bytes, qsizetype at, int width) {
    std::uint32_t value = 0;
    // Goes from the highest byte down: for the bytes 34 12 and width 2, value is 0x12, then
    // 0x1234. The cast to an unsigned byte keeps values above 0x7f from spreading their sign bit.
    // The caller makes sure that the bytes exist.
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | std::uint8_t(bytes[at + i]);
    return value;
}

void writeLe32(QByteArray& bytes, qsizetype at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (8 * i) & 0xff);
}

} // namespace

bool declareUncompressedSize(const QString& path, std::uint32_t size) {
    QByteArray bytes = readFile(path);
    const QByteArray localSignature("PK\x03\x04", 4);
    const QByteArray centralSignature("PK\x01\x02", 4);
    // Local headers one after the other from the start, each followed by its data.
    qsizetype at = 0;
    int locals = 0;
    // A local header has 30 fixed bytes, then the name, the extra field and the data, whose
    // lengths it holds at 26, 28 and 18. With a name of 5 bytes, no extra field and 100 bytes of
    // data, the next header is 135 bytes on. The walk therefore needs the compressed size in the
    // local header itself.
    while (at + 30 <= bytes.size() && bytes.mid(at, 4) == localSignature) {
        writeLe32(bytes, at + 22, size);
        at += 30 + readLe(bytes, at + 26, 2) + readLe(bytes, at + 28, 2) + readLe(bytes, at + 18, 4);
        ++locals;
    }
    // The central directory, where the end record says it begins.
    const qsizetype end = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
    // The end record takes 22 bytes before its comment; a shorter rest cannot hold the directory
    // offset read next.
    if (end < 0 || end + 22 > bytes.size() || locals == 0)
        return false;
    at = readLe(bytes, end + 16, 4);
    int centrals = 0;
    while (at + 46 <= end && bytes.mid(at, 4) == centralSignature) {
        writeLe32(bytes, at + 24, size);
        // A central header has 46 fixed bytes, followed by the name, the extra field and the
        // comment.
        at += 46 + readLe(bytes, at + 28, 2) + readLe(bytes, at + 30, 2) + readLe(bytes, at + 32, 2);
        ++centrals;
    }
    // Writes only when both walks met equally many entries, so a walk that stopped early leaves
    // the file as it was.
    return centrals == locals && writeFile(path, bytes);
}

bool damageLastEntryData(const QString& path, qsizetype count, qsizetype distanceFromEnd) {
    QByteArray bytes = readFile(path);
    // The last entry's data ends where the central directory begins.
    const qsizetype end = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > bytes.size())
        return false;
    // With the directory at 1000, a distance of 10 and a count of 50, the bytes 940 to 989 are
    // overwritten.
    const qsizetype dataEnd = qsizetype(readLe(bytes, end + 16, 4)) - distanceFromEnd;
    // Keeps the first 30 bytes of the file, the fixed part of its first local header. Keeping
    // count within the last entry's data is up to the caller.
    if (count <= 0 || dataEnd - count < 30 || dataEnd > end)
        return false;
    // An xorshift sequence from a fixed start, so each run does the same damage. The start must
    // not be zero, as zero would only yield zeros.
    std::uint32_t state = 2463534242u;
    for (qsizetype at = dataEnd - count; at < dataEnd; ++at) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[at] = char(state & 0xff);
    }
    return writeFile(path, bytes);
}

std::vector<ZipEntryInfo> listZip(const QString& path) {
    std::vector<ZipEntryInfo> entries;
    unzFile archive = ziparchivefiles::openArchive(path.toStdString());
    if (!archive)
        return entries;
    // The end of the list and a read error both end the loop, so a damaged directory gives the
    // entries met up to there.
    for (int rc = unzGoToFirstFile(archive); rc == UNZ_OK; rc = unzGoToNextFile(archive)) {
        unz_file_info64 info{};
        // Holds names of up to 1023 bytes with their closing zero.
        char name[1024] = {};
        unzGetCurrentFileInfo64(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        ZipEntryInfo entry;
        entry.name = name;
        entry.method = info.compression_method;
        entry.flag = info.flag;
        entry.uncompressedSize = info.uncompressed_size;
        entry.compressedSize = info.compressed_size;
        const int fields[6] = {int(info.tmu_date.tm_year), int(info.tmu_date.tm_mon) + 1,
                               int(info.tmu_date.tm_mday), int(info.tmu_date.tm_hour),
                               int(info.tmu_date.tm_min),  int(info.tmu_date.tm_sec)};
        std::copy(std::begin(fields), std::end(fields), entry.date);
        entries.push_back(entry);
    }
    unzClose(archive);
    return entries;
}

std::vector<std::string> listTree(const QString& folder) {
    std::vector<std::string> names;
    // Hidden and System add dot files and, on Unix, broken links and FIFOs. Links to folders are
    // listed but not entered, as FollowSymlinks is not set.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        std::string name = base.relativeFilePath(path).toStdString();
        // Links are tested first because isDir follows them and would mark a link to a folder as a
        // plain folder.
        if (info.isSymLink())
            name += " -> " + info.symLinkTarget().toStdString();
        else if (info.isDir())
            name += "/";
        names.push_back(name);
    }
    // The iterator promises no order, so sorting makes lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testsupport
