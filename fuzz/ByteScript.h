#pragma once

#include <cstddef>
#include <cstdint>

// A fuzzer input played as what a recorder sends: a sequence of reads, each one length byte and
// that many bytes. Length 0 is a read that brings nothing, 255 a failed read. A read bigger than
// the reader asks for leaves its rest for the next read. Harnesses may take single decision
// bytes from the front before the reads begin.
class ByteScript {
public:
    enum class Read { Bytes, Failed, Exhausted };

    ByteScript(const std::uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}

    // 0 once the input is used up.
    std::uint8_t takeByte();
    // Copies at most capacity bytes of the next read; received is 0 unless Bytes.
    Read read(std::uint8_t* buffer, std::size_t capacity, std::size_t& received);

private:
    static constexpr std::uint8_t failedRead = 255;

    const std::uint8_t* at_;
    const std::uint8_t* end_;
    std::size_t pending_ = 0; // bytes left of a read that was bigger than asked for
};
