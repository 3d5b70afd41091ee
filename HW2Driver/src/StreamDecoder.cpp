/*
 * Cuts each transfer into blocks, passes the data on to the record decoder and works out whether
 * the stream has ended or just its end block is due.
 */
#include "StreamDecoder.h"

namespace hw2 {

void StreamDecoder::feed(std::span<const uint8_t> transfer) {
    awaitsEndBlock_ = false;
    if (complete_) {
        return;
    }
    const size_t size = transfer.size();
    size_t at = 0;
    bool lastDataBlock = false;
    for (; at + kBlockSize <= size && !lastDataBlock; at += kBlockSize) {
        const uint8_t* block = transfer.data() + at;
        if (block[0] != kDataBlock) {
            break;
        }
        records_.feed({block + 2, kBlockSize - 2});
        lastDataBlock = block[1] == kLastDataBlockMark;
    }
    // A 138-byte transfer has a tail of 10 bytes, starting at byte 128.
    const size_t tail = size % kBlockSize;
    complete_ = (at < size && transfer[at] == kEndBlock) || (tail > 0 && transfer[size - tail] == kEndBlock);
    awaitsEndBlock_ = !complete_ && lastDataBlock && at == size;
}

} // namespace hw2
