#include "files/PieceDeflater.h"

#include "files/DeflateBlockEnd.h"

#include <array>
#include <libdeflate.h>
#include <optional>
#include <zlib.h>

namespace {

// After the last block's end code come zero bits up to the byte boundary. With three or more of
// them, they read as the header of a stored block (not final), so the empty block's lengths follow
// at once; with fewer, its header takes a byte of its own.
constexpr std::array<unsigned char, 4> storedAfterLongPadding{0x00, 0x00, 0xff, 0xff};
constexpr std::array<unsigned char, 5> storedAfterShortPadding{0x00, 0x00, 0x00, 0xff, 0xff};
// An empty final block with fixed codes: ends a trial stream.
constexpr std::array<unsigned char, 2> emptyFinalBlock{0x03, 0x00};

} // namespace

PieceDeflater::PieceDeflater()
    : compressor_(libdeflate_alloc_compressor(compressionLevel)), checker_(libdeflate_alloc_decompressor()) {}

PieceDeflater::~PieceDeflater() {
    libdeflate_free_compressor(compressor_);
    libdeflate_free_decompressor(checker_);
}

bool PieceDeflater::deflate(std::string_view text, bool last, DeflatedPiece& piece) {
    piece.textSize = text.size();
    piece.crc = std::uint32_t(libdeflate_crc32(0, text.data(), text.size()));
    return deflateWithLibdeflate(text, last, piece) || deflateWithZlib(text, last, piece);
}

// libdeflate writes a whole stream: its last block is marked final and its length in bits is not
// told. The mark is cleared, and the empty stored block that fits the padding follows. For a piece
// of one block the padding is read from the block's end code where it can be, otherwise the piece
// is decoded with the stored block that fits three or more bits of padding (the decoder refuses it
// when fewer are left, and then the other one fits).
bool PieceDeflater::deflateWithLibdeflate(std::string_view text, bool last, DeflatedPiece& piece) {
    if (!compressor_ || !checker_ || text.size() > pieceSize)
        return false;
    const std::size_t bound = libdeflate_deflate_compress_bound(compressor_, text.size());
    piece.bytes.resize(bound + storedAfterShortPadding.size() + emptyFinalBlock.size());
    const std::size_t size =
        libdeflate_deflate_compress(compressor_, text.data(), text.size(), piece.bytes.data(), bound);
    if (size == 0)
        return false;
    piece.bytes.resize(size);
    if (last)
        return true;
    const bool oneFinalBlock = (piece.bytes[0] & 1) != 0;
    if (!oneFinalBlock)
        return continueAfterSeveralBlocks(piece.bytes, text.size());
    const std::optional<int> padding = paddingAfterOneDynamicBlock(piece.bytes.data(), size);
    piece.bytes[0] &= 0xfe;
    piece.bytes.insert(piece.bytes.end(), storedAfterLongPadding.begin(), storedAfterLongPadding.end());
    const bool longPadding = padding ? *padding >= 3 : decodesWhole(piece.bytes, text.size());
    if (!longPadding) {
        piece.bytes.resize(size);
        piece.bytes.insert(piece.bytes.end(), storedAfterShortPadding.begin(), storedAfterShortPadding.end());
    }
    return true;
}

// A piece of several blocks: zlib's inflate, stopping at each block's end, tells where the final
// block begins and how many bits pad the end.
bool PieceDeflater::continueAfterSeveralBlocks(std::vector<unsigned char>& bytes, std::size_t textSize) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    decoded_.resize(textSize);
    stream.next_in = bytes.data();
    stream.avail_in = uInt(bytes.size());
    stream.next_out = decoded_.data();
    stream.avail_out = uInt(textSize);
    std::uint64_t finalBlockBit = 0;
    std::optional<int> padding;
    while (!padding && ::inflate(&stream, Z_BLOCK) == Z_OK) {
        constexpr int blockEnded = 128;
        constexpr int finalBlock = 64;
        const int unusedBits = stream.data_type & 7;
        if ((stream.data_type & blockEnded) == 0)
            break;
        if (stream.data_type & finalBlock)
            padding = unusedBits;
        else
            finalBlockBit = std::uint64_t(stream.total_in) * 8 - std::uint64_t(unusedBits);
    }
    const bool whole = padding && stream.total_in == bytes.size() && stream.total_out == textSize;
    inflateEnd(&stream);
    if (!whole)
        return false;
    bytes[finalBlockBit / 8] &= static_cast<unsigned char>(~(1u << (finalBlockBit % 8)));
    if (*padding >= 3)
        bytes.insert(bytes.end(), storedAfterLongPadding.begin(), storedAfterLongPadding.end());
    else
        bytes.insert(bytes.end(), storedAfterShortPadding.begin(), storedAfterShortPadding.end());
    return true;
}

// Whether the bytes, closed by an empty final block, decode to exactly textSize bytes.
bool PieceDeflater::decodesWhole(std::vector<unsigned char>& bytes, std::size_t textSize) {
    decoded_.resize(textSize);
    const std::size_t size = bytes.size();
    bytes.insert(bytes.end(), emptyFinalBlock.begin(), emptyFinalBlock.end());
    const bool whole = libdeflate_deflate_decompress(checker_, bytes.data(), bytes.size(), decoded_.data(),
                                                     textSize, nullptr) == LIBDEFLATE_SUCCESS;
    bytes.resize(size);
    return whole;
}

bool PieceDeflater::deflateWithZlib(std::string_view text, bool last, DeflatedPiece& piece) {
    z_stream stream{};
    if (deflateInit2(&stream, compressionLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // Room for the sync flush's empty stored block as well.
    piece.bytes.resize(deflateBound(&stream, uLong(text.size())) + 16);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = uInt(text.size());
    stream.next_out = piece.bytes.data();
    stream.avail_out = uInt(piece.bytes.size());
    const int result = ::deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool done = last ? result == Z_STREAM_END : result == Z_OK && stream.avail_in == 0;
    piece.bytes.resize(done ? stream.total_out : 0);
    deflateEnd(&stream);
    return done;
}
