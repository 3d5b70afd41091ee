#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace hw2 {

// Endpoint transfer types as USB descriptors (and WinUSB's pipe types) number them.
enum class EndpointType : uint8_t { Control = 0, Isochronous = 1, Bulk = 2, Interrupt = 3 };

inline constexpr uint8_t kEndpointDirectionIn = 0x80;

struct EndpointDescription {
    uint8_t address;
    uint8_t transferType; // an EndpointType value (bits 0-1 of bmAttributes)
};

struct RecorderPipes {
    uint8_t bulkIn = 0;
    uint8_t bulkOut = 0;
    uint8_t firstInterrupt = 0;
    uint8_t secondInterrupt = 0;
};

// Bulk IN has the direction bit 0x80 set, bulk OUT has it clear; the first interrupt
// endpoint goes first, any later one second. No bulk pipe in either direction: no recorder.
std::optional<RecorderPipes> pickPipes(std::span<const EndpointDescription> endpoints);

} // namespace hw2
