/*
 * Expands a short marker script into a long byte stream without holding the whole of it in memory.
 * expand() walks the script and passes literals and runs to Output, which enforces the cap, counts
 * the bytes and gathers small writes into pieces for the sink. Runs are built in blocks, so memory
 * use depends on the piece size and pattern length, not on the repeat count.
 */
#include "RunExpander.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace runexpander {

namespace {

constexpr std::uint8_t byteRun = 0x01;
constexpr std::uint8_t patternRun = 0x02;
constexpr std::uint8_t numberedRun = 0x03;
constexpr std::size_t pieceSize = 64 * 1024;

// Collects output into pieces of pieceSize before handing them on.
class Output {
public:
    Output(std::uint64_t cap, const Sink& sink) : cap_(cap), sink_(sink) { piece_.reserve(pieceSize); }
    ~Output() { flush(); }

    bool full() const { return total_ >= cap_; }
    std::uint64_t total() const { return total_; }

    void put(const std::uint8_t* bytes, std::size_t count) {
        // total_ never passes cap_, so the subtraction cannot wrap. Near the cap a write is cut
        // short, even in the middle of a pattern.
        count = std::size_t(std::min<std::uint64_t>(count, cap_ - total_));
        if (count >= pieceSize) {
            // Bytes gathered earlier must reach the sink before this large block, or the output
            // would be out of order.
            flush();
            sink_(bytes, count);
            total_ += count;
            return;
        }
        while (count > 0) {
            const std::size_t room = std::min(count, pieceSize - piece_.size());
            piece_.insert(piece_.end(), bytes, bytes + room);
            bytes += room;
            count -= room;
            total_ += room;
            if (piece_.size() == pieceSize)
                flush();
        }
    }

    // A block of whole patterns is made once, by doubling, and handed on as often as it fits.
    void repeat(const std::uint8_t* pattern, std::size_t length, std::uint64_t times) {
        // A 3-byte pattern fits 21845 times into a block of 64 KiB.
        const std::uint64_t perBlock = std::max<std::uint64_t>(1, pieceSize / length);
        std::vector<std::uint8_t> block(std::size_t(std::min(perBlock, times)) * length);
        std::copy_n(pattern, length, block.begin());
        // Five copies of a 3-byte pattern fill 15 bytes: filled goes 3, 6, 12, and the last copy
        // is cut to the 3 bytes still open.
        for (std::size_t filled = length; filled < block.size(); filled *= 2)
            std::copy_n(block.begin(), std::min(filled, block.size() - filled), block.begin() + filled);
        for (std::uint64_t done = 0; done < times && !full(); done += perBlock) {
            // The last round may need fewer patterns than the block holds.
            const std::uint64_t patterns = std::min(perBlock, times - done);
            put(block.data(), std::size_t(patterns * length));
        }
    }

    // Each repetition made anew, its number in place of every NUL; repetitions are gathered into
    // pieces before they are handed on.
    void repeatNumbered(const std::uint8_t* pattern, std::size_t length, std::uint64_t times) {
        // Without a NUL each repetition is the same, so the faster block copy gives equal output.
        if (std::find(pattern, pattern + length, 0) == pattern + length) {
            repeat(pattern, length, times);
            return;
        }
        std::vector<std::uint8_t> block;
        block.reserve(pieceSize + 2 * length * 20);
        char number[24];
        for (std::uint64_t i = 0; i < times && !full(); ++i) {
            const std::size_t digits =
                std::size_t(std::to_chars(number, number + sizeof number, i).ptr - number);
            // Copies the stretch up to each NUL and then the number, which counts from 0: "a",
            // NUL, "b" repeated twice gives "a0ba1b".
            for (const std::uint8_t* at = pattern; at != pattern + length;) {
                const std::uint8_t* const nul = std::find(at, pattern + length, 0);
                block.insert(block.end(), at, nul);
                if (nul == pattern + length)
                    break;
                block.insert(block.end(), number, number + digits);
                at = nul + 1;
            }
            if (block.size() >= pieceSize) {
                put(block.data(), block.size());
                block.clear();
            }
        }
        // Hands on the repetitions gathered since the last full block; with none left this adds
        // nothing.
        put(block.data(), block.size());
    }

    void flush() {
        if (!piece_.empty())
            sink_(piece_.data(), piece_.size());
        piece_.clear();
    }

private:
    std::uint64_t cap_;
    // Held by reference, so the sink must outlive this object, whose destructor may still call it.
    const Sink& sink_;
    std::vector<std::uint8_t> piece_;
    std::uint64_t total_ = 0;
};

} // namespace

std::uint64_t expand(const std::uint8_t* data, std::size_t size, std::uint64_t cap, const Sink& sink) {
    Output output(cap, sink);
    std::size_t at = 0;
    while (at < size && !output.full()) {
        const std::uint8_t marker = data[at];
        if (marker == byteRun && at + 2 < size) {
            // The exponent is taken modulo 32, so k = 33 gives 2 repetitions and the largest run
            // is 2^31.
            output.repeat(&data[at + 2], 1, std::uint64_t(1) << (data[at + 1] % 32));
            at += 3;
        } else if ((marker == patternRun || marker == numberedRun) && at + 3 < size && data[at + 2] > 0 &&
                   at + 3 + data[at + 2] <= size) {
            const std::size_t length = data[at + 2];
            const std::uint64_t times = std::uint64_t(1) << (data[at + 1] % 32);
            if (marker == patternRun)
                output.repeat(&data[at + 3], length, times);
            else
                output.repeatNumbered(&data[at + 3], length, times);
            at += 3 + length;
        } else if (marker == byteRun || marker == patternRun || marker == numberedRun) {
            // A marker without its full operands, or with a pattern length of 0, ends the
            // expansion; the bytes after it are not read as literals.
            break;
        } else {
            output.put(&data[at], 1);
            ++at;
        }
    }
    // Delivers the last partial piece before returning, and leaves the destructor's flush nothing
    // to send.
    output.flush();
    return output.total();
}

} // namespace runexpander
