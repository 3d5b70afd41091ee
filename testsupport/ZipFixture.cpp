#include "testsupport/ZipFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <minizip/unzip.h>
#include <minizip/zip.h>

namespace testsupport {

bool writeZip(const QString& path, const std::vector<ZipEntryPlan>& entries) {
    zipFile archive = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!archive)
        return false;
    bool ok = true;
    for (const ZipEntryPlan& entry : entries) {
        zip_fileinfo info{};
        info.tmz_date.tm_year = unsigned(entry.date[0]);
        info.tmz_date.tm_mon = unsigned(entry.date[1] - 1);
        info.tmz_date.tm_mday = unsigned(entry.date[2]);
        info.tmz_date.tm_hour = unsigned(entry.date[3]);
        info.tmz_date.tm_min = unsigned(entry.date[4]);
        info.tmz_date.tm_sec = unsigned(entry.date[5]);
        info.external_fa = entry.externalAttributes;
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

QByteArray readFile(const QString& path) {
    QFile file(path);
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
    bytes[at] = char(~bytes[at]);
    return writeFile(path, bytes);
}

namespace {

std::uint32_t readLe(const QByteArray& bytes, qsizetype at, int width) {
    std::uint32_t value = 0;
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
    while (at + 30 <= bytes.size() && bytes.mid(at, 4) == localSignature) {
        writeLe32(bytes, at + 22, size);
        at += 30 + readLe(bytes, at + 26, 2) + readLe(bytes, at + 28, 2) + readLe(bytes, at + 18, 4);
        ++locals;
    }
    // The central directory, where the end record says it begins.
    const qsizetype end = bytes.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > bytes.size() || locals == 0)
        return false;
    at = readLe(bytes, end + 16, 4);
    int centrals = 0;
    while (at + 46 <= end && bytes.mid(at, 4) == centralSignature) {
        writeLe32(bytes, at + 24, size);
        at += 46 + readLe(bytes, at + 28, 2) + readLe(bytes, at + 30, 2) + readLe(bytes, at + 32, 2);
        ++centrals;
    }
    return centrals == locals && writeFile(path, bytes);
}

std::vector<ZipEntryInfo> listZip(const QString& path) {
    std::vector<ZipEntryInfo> entries;
    unzFile archive = unzOpen64(QFile::encodeName(path).constData());
    if (!archive)
        return entries;
    for (int rc = unzGoToFirstFile(archive); rc == UNZ_OK; rc = unzGoToNextFile(archive)) {
        unz_file_info64 info{};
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
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        std::string name = base.relativeFilePath(path).toStdString();
        if (info.isSymLink())
            name += " -> " + info.symLinkTarget().toStdString();
        else if (info.isDir())
            name += "/";
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testsupport
