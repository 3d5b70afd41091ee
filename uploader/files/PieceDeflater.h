#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct libdeflate_compressor;
struct libdeflate_decompressor;

// One piece of a raw deflate stream, with the length and CRC-32 of the text it holds.
struct DeflatedPiece {
    std::vector<unsigned char> bytes;
    std::size_t textSize = 0;
    std::uint32_t crc = 0;
};

// Deflates text in independent pieces, so that several threads can share one stream: the pieces of
// a text, joined in order, form one raw deflate stream. A piece that is not the last ends with an
// empty stored block (not final, ending on a byte boundary), as a zlib sync flush does. One
// deflater serves one thread.
class PieceDeflater {
public:
    // The archives' deflate level.
    static constexpr int compressionLevel = 5;
    // The text of one piece.
    static constexpr std::size_t pieceSize = 64 * 1024;

    PieceDeflater();
    ~PieceDeflater();
    PieceDeflater(const PieceDeflater&) = delete;
    PieceDeflater& operator=(const PieceDeflater&) = delete;

    // False when neither libdeflate nor zlib could deflate the text.
    bool deflate(std::string_view text, bool last, DeflatedPiece& piece);

private:
    bool deflateWithLibdeflate(std::string_view text, bool last, DeflatedPiece& piece);
    bool continueAfterSeveralBlocks(std::vector<unsigned char>& bytes, std::size_t textSize);
    bool decodesWhole(std::vector<unsigned char>& bytes, std::size_t textSize);
    static bool deflateWithZlib(std::string_view text, bool last, DeflatedPiece& piece);

    libdeflate_compressor* compressor_;
    libdeflate_decompressor* checker_;
    std::vector<unsigned char> decoded_;
};
