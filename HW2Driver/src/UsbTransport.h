#pragma once

#include "Transport.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace hw2 {

// The process's one libusb backend; with no usable USB it finds no device.
std::shared_ptr<Transport> usbTransport();

struct EndpointDescription {
    uint8_t address;
    uint8_t transferType; // LIBUSB_TRANSFER_TYPE_* (bits 0-1 of bmAttributes)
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
