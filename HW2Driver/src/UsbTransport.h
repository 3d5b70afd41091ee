#pragma once

#include "PipeChoice.h"
#include "Transport.h"

#include <memory>

namespace hw2 {

// The process's one libusb backend; with no usable USB it finds no device.
std::shared_ptr<Transport> usbTransport();

} // namespace hw2
