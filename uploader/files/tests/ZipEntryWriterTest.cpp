/*
 * Checks that text deflated in separate pieces joins into one valid deflate stream, and that
 * ZipEntryWriter turns streamed text into an archive other readers accept. The first tests work in
 * memory: generated text is deflated, given its endings and decoded by zlib as an independent
 * reader. The StreamedZip tests work in a temporary folder: a writer is fed and committed, then
 * its archive is listed, unpacked by unzipArchive() or tested by the unzip tool. Many sizes are
 * given in terms of the piece size, so that the edges between pieces are met.
 */
#include "files/ZipEntryWriter.h"

#include "files/DeflateBlockEnd.h"
#include "files/PieceDeflater.h"
#include "files/Zipper.h"
#include "testsupport/SkipOnWindows.h"
#include "testsupport/ZipFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <random>
#include <zlib.h>

using testsupport::listTree;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

constexpr std::size_t piece = PieceDeflater::pieceSize;

std::string native(const QString& path) {
    return path.toStdString();
}

// Acceleration rows as the exporter writes them: compressible, never repeating exactly.
QByteArray rows(std::size_t size, unsigned seed) {
    // A fixed seed gives the same text on each run of a build, so a failing case can be repeated.
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> axis(-2000, 2000);
    QByteArray text;
    // The loop runs past the size and truncate() cuts the surplus, so the last row may end in the
    // middle of a number.
    for (int i = 0; text.size() < qsizetype(size); ++i)
        text += QByteArray::number(i * 20) + ';' + QByteArray::number(axis(generator)) + ';' +
                QByteArray::number(axis(generator) / 50) + ";1023\r\n";
    text.truncate(qsizetype(size));
    return text;
}

// Random bytes leave deflate nothing to shorten, which drives the compressor to stored blocks
// instead of coded ones.
QByteArray noise(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    QByteArray bytes(qsizetype(size), '\0');
    for (char& c : bytes)
        c = char(generator());
    return bytes;
}

// The joined pieces as one raw deflate stream, decoded by zlib.
QByteArray inflateRaw(const std::vector<unsigned char>& stream, std::size_t expected) {
    // The spare byte shows up a stream that decodes to too much: the result is then longer than
    // the text instead of being cut to match it. It also gives inflate some room when the expected
    // text is empty.
    QByteArray out(qsizetype(expected) + 1, '\0');
    z_stream z{};
    // Negative window bits tell zlib to expect raw deflate data, without the zlib header and
    // checksum.
    EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = uInt(stream.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    // All input and enough output room are there at once, so one call with Z_FINISH must reach the
    // end of the stream. Any other result means a broken, unfinished or overlong stream.
    const int result = inflate(&z, Z_FINISH);
    EXPECT_EQ(result, Z_STREAM_END);
    EXPECT_EQ(z.avail_in, 0u) << "bytes after the final block";
    out.truncate(qsizetype(z.total_out));
    inflateEnd(&z);
    return out;
}

// Pieces cut from one text, deflated one by one (as the workers do) and joined: whatever padding
// each piece's block ends with, and pieces libdeflate splits into several blocks, the stream
// decodes to the text.
TEST(PieceDeflating, JoinedPiecesDecodeToTheText) {
    struct Case {
        const char* what;
        QByteArray text;
    } cases[] = {
        {"rows over many pieces", rows(150 * piece + 1234, 1)},
        {"noise (stored blocks)", noise(3 * piece + 10, 2)},
        {"rows, noise, rows", rows(2 * piece, 3) + noise(piece, 4) + rows(piece / 2, 5)},
        {"exactly one piece", rows(piece, 6)},
        {"empty", QByteArray()},
    };
    PieceDeflater deflater;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> stream;
        std::uint32_t crc = 0;
        std::size_t offset = 0;
        bool last = false;
        while (!last) {
            const std::size_t size = std::min(piece, std::size_t(c.text.size()) - offset);
            // The end is known before the piece is deflated, so a text of exactly one piece takes
            // one call, with no empty piece after it. An empty text also takes one call, of size
            // 0, and so still gets a final block.
            last = offset + size == std::size_t(c.text.size());
            DeflatedPiece deflated;
            ASSERT_TRUE(deflater.deflate({c.text.constData() + offset, size}, last, deflated));
            EXPECT_EQ(deflated.textSize, size);
            // Combining needs the length of the second part. The start value 0 is the checksum of
            // no bytes, so the first round yields the first piece's own checksum.
            crc = std::uint32_t(crc32_combine(crc, deflated.crc, z_off_t(size)));
            stream.insert(stream.end(), deflated.bytes.begin(), deflated.bytes.end());
            offset += size;
        }
        EXPECT_EQ(inflateRaw(stream, std::size_t(c.text.size())), c.text);
        EXPECT_EQ(crc, std::uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(c.text.constData()),
                                             uInt(c.text.size()))));
    }
}

// Whether zlib decodes the block (its final mark cleared), the ending and an empty final block to
// exactly the text.
bool decodes(std::vector<unsigned char> block, std::vector<unsigned char> ending, const QByteArray& text) {
    // The lowest bit of a deflate block's first byte is its final mark; left set, zlib would stop
    // before reading the ending. The vectors are taken by value, so the caller's block keeps its
    // mark for the next call.
    block[0] &= 0xfe;
    block.insert(block.end(), ending.begin(), ending.end());
    // These two bytes are an empty final block with fixed codes. They must start on a byte
    // boundary, which a correct stored block before them ensures.
    block.insert(block.end(), {0x03, 0x00});
    QByteArray out(text.size() + 1, '\0');
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    z.next_in = block.data();
    z.avail_in = uInt(block.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const bool whole = inflate(&z, Z_FINISH) == Z_STREAM_END && z.avail_in == 0 &&
                       z.total_out == uLong(text.size()) && out.left(text.size()) == text;
    inflateEnd(&z);
    return whole;
}

// Where the padding is told from the end code, the stored block it calls for is the one that
// decodes.
TEST(PieceDeflating, PaddingToldFromTheEndCodeIsRight) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(PieceDeflater::compressionLevel);
    int told = 0;
    for (unsigned seed = 0; seed < 64; ++seed) {
        SCOPED_TRACE(seed);
        // Text lengths run from half a piece (seed 0) to a fifth of one (seed 3), then repeat with
        // other rows, so the blocks end at varied bit positions.
        const QByteArray text = rows(piece / (2 + seed % 4), seed);
        std::vector<unsigned char> block(
            libdeflate_deflate_compress_bound(compressor, std::size_t(text.size())));
        block.resize(libdeflate_deflate_compress(compressor, text.constData(), std::size_t(text.size()),
                                                 block.data(), block.size()));
        ASSERT_FALSE(block.empty());
        const std::optional<int> padding = paddingAfterOneDynamicBlock(block.data(), block.size());
        if (!padding)
            continue;
        ++told;
        // An empty stored block is three zero header bits, a skip to the next byte, then 00 00 ff
        // ff. With 5 bits of padding the header fits in the block's last byte and four bytes
        // suffice. With 2 bits the third header bit needs a further zero byte. The wrong ending
        // shifts the length fields, and zlib rejects them.
        EXPECT_EQ(decodes(block, {0x00, 0x00, 0xff, 0xff}, text), *padding >= 3);
        EXPECT_EQ(decodes(block, {0x00, 0x00, 0x00, 0xff, 0xff}, text), *padding < 3);
    }
    libdeflate_free_compressor(compressor);
    // Blocks without an answer are skipped above, so this keeps the test from passing on hardly
    // any checks.
    EXPECT_GT(told, 56);
    // A complete stream, but with fixed codes, so there is no dynamic block to judge. The second
    // call, with length 0, must give no answer either.
    const unsigned char fixedCodes[] = {0x03, 0x00};
    EXPECT_FALSE(paddingAfterOneDynamicBlock(fixedCodes, sizeof fixedCodes));
    EXPECT_FALSE(paddingAfterOneDynamicBlock(fixedCodes, 0));
}

class StreamedZip : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.path() + "/" + name; }

    // Writes the text through write() and reserve() by turns, in uneven steps.
    static bool writeEntry(const QString& archive, const std::string& name, const QByteArray& text) {
        ZipEntryWriter writer(archive, name, std::uint64_t(text.size()));
        qsizetype offset = 0;
        // Step sizes repeat every three steps and the two ways of writing every two, so six steps
        // try both sizes both ways: 7001 by write(), 43 by reserve(), 43 by write(), then 7001 by
        // reserve(). An empty text takes no step and goes straight to commit().
        for (int step = 0; offset < text.size(); ++step) {
            const qsizetype size = std::min<qsizetype>(step % 3 == 0 ? 7001 : 43, text.size() - offset);
            if (step % 2 == 0) {
                writer.write({text.constData() + offset, std::size_t(size)});
            } else {
                // The reserved room counts as text once added() is told how much of it was filled.
                std::memcpy(writer.reserve(std::size_t(size)), text.constData() + offset, std::size_t(size));
                writer.added(std::size_t(size));
            }
            offset += size;
        }
        return writer.commit();
    }

    QTemporaryDir dir_;
};

struct StreamedText {
    const char* what;
    QByteArray text;
};

// Lengths just below, at and just above one piece catch mistakes in deciding which piece is the
// last.
std::vector<StreamedText> streamedTexts() {
    return {
        {"empty", QByteArray()},
        {"one byte", "x"},
        {"a piece less one", rows(piece - 1, 7)},
        {"a piece", rows(piece, 8)},
        {"a piece and one", rows(piece + 1, 9)},
        {"several megabytes of rows", rows(5 * 1024 * 1024 + 77, 10)},
        {"noise", noise(4 * piece + 5, 11)},
    };
}

TEST_F(StreamedZip, RoundTripsThroughTheProgramsReader) {
    for (const StreamedText& c : streamedTexts()) {
        SCOPED_TRACE(c.what);
        // A new archive each time: an archive is never written over.
        QFile::remove(path("day.csv.zip"));
        // mkdir() fails on a folder that exists, so the previous round's output has to go first;
        // that also keeps an old day.csv from passing for the new one.
        QDir(path("out")).removeRecursively();
        ASSERT_TRUE(QDir(dir_.path()).mkdir("out"));
        ASSERT_TRUE(writeEntry(path("day.csv.zip"), "day.csv", c.text));
        const auto entries = testsupport::listZip(path("day.csv.zip"));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].name, "day.csv");
        EXPECT_EQ(entries[0].method, unsigned(Z_DEFLATED));
        // Bit 0x800 marks a name as UTF-8; a plain ASCII name goes without it.
        EXPECT_EQ(entries[0].flag & 0x800, 0u);
        EXPECT_EQ(entries[0].uncompressedSize, std::uint64_t(c.text.size()));
        ASSERT_EQ(unzipArchive(native(path("day.csv.zip")), native(path("out"))), 1);
        EXPECT_EQ(readFile(path("out/day.csv")), c.text);
    }
    // The exact listing also shows that no temporary file is left beside the archive.
    EXPECT_EQ(listTree(dir_.path()), (std::vector<std::string>{"day.csv.zip", "out/", "out/day.csv"}));
}

// Info-ZIP's unzip, the peer that reads what users send on, finds no fault in the archives.
TEST_F(StreamedZip, UnzipFindsNoFault) {
    SKIP_ON_WINDOWS("unzip is a Linux tool");
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    ASSERT_FALSE(unzip.isEmpty());
    for (const StreamedText& c : streamedTexts()) {
        SCOPED_TRACE(c.what);
        QFile::remove(path("day.csv.zip"));
        ASSERT_TRUE(writeEntry(path("day.csv.zip"), "day.csv", c.text));
        QProcess check;
        // Merged output lets one string hold both the verdict and the error messages shown on
        // failure.
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(unzip, {QStringLiteral("-tq"), path("day.csv.zip")});
        ASSERT_TRUE(check.waitForFinished(-1));
        const QByteArray said = check.readAll();
        EXPECT_EQ(check.exitCode(), 0) << said.toStdString();
        EXPECT_TRUE(said.contains("No errors detected")) << said.toStdString();
    }
}

TEST_F(StreamedZip, RoomLargerThanAPiece) {
    const QByteArray text = "head\r\n" + rows(2 * piece + 5, 13);
    {
        ZipEntryWriter writer(path("big.zip"), "big.csv");
        writer.write("head\r\n");
        // The 6 bytes of the first line are already written, so the reserved room starts off a
        // piece boundary and runs over more than two pieces in a single added().
        const std::size_t size = std::size_t(text.size()) - 6;
        std::memcpy(writer.reserve(size), text.constData() + 6, size);
        writer.added(size);
        ASSERT_TRUE(writer.commit());
    }
    ASSERT_TRUE(QDir(dir_.path()).mkdir("out"));
    ASSERT_EQ(unzipArchive(native(path("big.zip")), native(path("out"))), 1);
    EXPECT_EQ(readFile(path("out/big.csv")), text);
}

TEST_F(StreamedZip, NonAsciiNameIsMarkedUtf8) {
    ASSERT_TRUE(writeEntry(path("näyte.csv.zip"), native(QStringLiteral("näyte.csv")), "1;2;3\r\n"));
    const auto entries = testsupport::listZip(path("näyte.csv.zip"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(QString::fromStdString(entries[0].name), "näyte.csv");
    EXPECT_EQ(entries[0].flag & 0x800, 0x800u);
}

// Each failure is judged by the folder's listing: neither a partial archive nor a temporary file
// may stay behind.
TEST_F(StreamedZip, FailureLeavesNoArchiveAndKeepsAnOldOne) {
    const QByteArray text = rows(3 * piece, 12);
    EXPECT_FALSE(writeEntry(path("no/such/folder.zip"), "a.csv", text));
    EXPECT_TRUE(listTree(dir_.path()).empty());

    // A folder in the archive's place: the finished archive cannot be moved there.
    ASSERT_TRUE(QDir(dir_.path()).mkpath("taken.zip/inside"));
    EXPECT_FALSE(writeEntry(path("taken.zip"), "a.csv", text));
    EXPECT_EQ(listTree(dir_.path()), (std::vector<std::string>{"taken.zip/", "taken.zip/inside/"}));

    {
        // Destroying a writer without commit() must discard its work, even after three pieces of
        // text have been passed in.
        ZipEntryWriter abandoned(path("abandoned.zip"), "a.csv");
        abandoned.write({text.constData(), std::size_t(text.size())});
    }
    EXPECT_EQ(listTree(dir_.path()), (std::vector<std::string>{"taken.zip/", "taken.zip/inside/"}));
}

} // namespace
