/*
 * Plays a byte array back as a series of reads. Both methods advance one cursor, and pending_
 * carries the rest of a read between calls.
 */
#include "ByteScript.h"

#include <algorithm>
#include <cstring>

std::uint8_t ByteScript::takeByte() {
    return at_ < end_ ? *at_++ : 0;
}

ByteScript::Read ByteScript::read(std::uint8_t* buffer, std::size_t capacity, std::size_t& received) {
    received = 0;
    if (pending_ == 0) {
        if (at_ == end_)
            return Read::Exhausted;
        const std::uint8_t length = *at_++;
        if (length == failedRead)
            return Read::Failed;
        // With length 9 and 4 bytes left the read is cut to 4, so the copy stays inside the input.
        pending_ = std::min<std::size_t>(length, std::size_t(end_ - at_));
        if (pending_ == 0)
            return Read::Bytes;
    }
    received = std::min(capacity, pending_);
    std::memcpy(buffer, at_, received);
    at_ += received;
    pending_ -= received;
    return Read::Bytes;
}
