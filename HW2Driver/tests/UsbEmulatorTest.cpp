// The emulated recorders' USB faults as libusb itself sees them, without the driver: the driver's
// fault rows rest on these shapes. A halt stays until the host clears it, an OUT is held back or
// taken short, a data stream pauses or stalls midway and what came before is reported.
#include "Commands.h"
#include "DevicePath.h"
#include "testsupport/EmulatedUsbRecorders.h"
#include "testsupport/Waiting.h"

#include <array>
#include <chrono>
#include <gtest/gtest.h>
#include <libusb-1.0/libusb.h>
#include <vector>

namespace {

constexpr uint8_t kBulkIn = 0x81;
constexpr uint8_t kBulkOut = 0x02;
constexpr uint32_t kMeasurementId = 7;
// Our own waits for one transfer: short where the fault holds the transfer back, else long.
constexpr unsigned kHeldBackMs = 300;
constexpr unsigned kLongMs = 60000;
// A stream's transfers end at its short end block.
constexpr size_t kStreamRead = 256000;

class UsbEmulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        hw2sim::RecordingPlan plan;
        plan.beats = 400;
        recorder->addMeasurement(hw2sim::makeMeasurement(kMeasurementId, plan));
        usb.plugIn(recorder);
        ASSERT_TRUE(testsupport::waitUntil([&] {
            handle =
                libusb_open_device_with_vid_pid(context(), hw2::kRecorderVendorId, hw2::kRecorderProductId);
            return handle != nullptr;
        }));
        ASSERT_EQ(libusb_claim_interface(handle, 0), 0);
    }

    void TearDown() override {
        if (handle) {
            libusb_release_interface(handle, 0);
            libusb_close(handle);
        }
        usb.unplugAll();
    }

    // One context for the process, made once the bus exists.
    static libusb_context* context() {
        static libusb_context* made = [] {
            libusb_context* value = nullptr;
            return libusb_init(&value) == 0 ? value : nullptr;
        }();
        return made;
    }

    // A transfer's result and how many bytes it moved.
    struct Moved {
        int result;
        int bytes;
    };

    Moved send(hw2::Packet packet, unsigned timeoutMs = kLongMs) {
        int sent = 0;
        const int result = libusb_bulk_transfer(handle, kBulkOut, packet.data(),
                                                static_cast<int>(packet.size()), &sent, timeoutMs);
        return {result, sent};
    }

    // One transfer of one packet (a command's reply), or of a whole stream.
    Moved receive(std::vector<uint8_t>& into, size_t capacity, unsigned timeoutMs = kLongMs) {
        std::vector<uint8_t> buffer(capacity);
        int got = 0;
        const int result = libusb_bulk_transfer(handle, kBulkIn, buffer.data(),
                                                static_cast<int>(buffer.size()), &got, timeoutMs);
        into.insert(into.end(), buffer.begin(), buffer.begin() + got);
        return {result, got};
    }

    // Asks for the measurement's data stream: the request, its reply, then the start.
    void startStream() {
        hw2::Packet packet = hw2::request(hw2::kCmdDataRequest);
        packet[1] = kMeasurementId & 0xFF;
        packet[2] = packet[3] = packet[4] = 0;
        ASSERT_EQ(send(packet).result, 0);
        std::vector<uint8_t> reply;
        ASSERT_EQ(receive(reply, hw2::kPacketSize).result, 0);
        ASSERT_EQ(reply.at(0), hw2::kCmdDataRequest);
        packet[0] = hw2::kCmdDataStart;
        packet[1] = 2;
        packet[2] = 0;
        ASSERT_EQ(send(packet).result, 0);
    }

    // The whole stream of the measurement, read without faults.
    std::vector<uint8_t> wholeStream() {
        std::vector<uint8_t> stream;
        startStream();
        EXPECT_EQ(receive(stream, kStreamRead).result, 0);
        return stream;
    }

    testsupport::EmulatedUsbRecorders& usb = testsupport::EmulatedUsbRecorders::ofThisProcess();
    std::shared_ptr<hw2sim::Recorder> recorder = std::make_shared<hw2sim::Recorder>("HW1234ABCDEF");
    libusb_device_handle* handle = nullptr;
};

} // namespace

// A stalled pipe answers every transfer with a stall, also once the recorder no longer stalls, until
// the host clears the halt; then the exchange works.
TEST_F(UsbEmulatorTest, AHaltStaysUntilTheHostClearsIt) {
    const struct {
        const char* name;
        bool in;
    } rows[] = {{"IN", true}, {"OUT", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::UsbFaults faults;
        (row.in ? faults.stallIn : faults.stallOut) = true;
        usb.setFaults(recorder->instanceId(), faults);
        std::vector<uint8_t> reply;
        const auto exchange = [&] {
            const Moved sent = send(hw2::request(hw2::kCmdStatus));
            return sent.result != 0 ? sent.result : receive(reply, hw2::kPacketSize).result;
        };
        EXPECT_EQ(exchange(), LIBUSB_ERROR_PIPE);
        usb.setFaults(recorder->instanceId(), {});
        EXPECT_EQ(exchange(), LIBUSB_ERROR_PIPE) << "still halted";
        ASSERT_EQ(libusb_clear_halt(handle, row.in ? kBulkIn : kBulkOut), 0);
        reply.clear();
        EXPECT_EQ(exchange(), 0);
        EXPECT_EQ(reply.at(0), hw2::kCmdStatus);
    }
}

// An OUT transfer that never completes runs out the host's wait having moved nothing, and the
// recorder saw nothing; a slow one completes whole; one taken short moves what was taken.
TEST_F(UsbEmulatorTest, OutTransfersHeldBackOrTakenShort) {
    const struct {
        const char* name;
        void (*set)(testsupport::UsbFaults&);
        unsigned waitMs;
        Moved expected;
        size_t received;
    } rows[] = {
        {"never completes",
         [](testsupport::UsbFaults& f) { f.silentOut = true; },
         kHeldBackMs,
         {LIBUSB_ERROR_TIMEOUT, 0},
         0},
        {"slow",
         [](testsupport::UsbFaults& f) { f.slowOut = std::chrono::milliseconds(100); },
         kLongMs,
         {0, 64},
         1},
        {"taken short", [](testsupport::UsbFaults& f) { f.cutOutTo = 32; }, kLongMs, {0, 32}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::UsbFaults faults;
        row.set(faults);
        usb.setFaults(recorder->instanceId(), faults);
        recorder->clearReceived();
        const Moved moved = send(hw2::request(hw2::kCmdStatus), row.waitMs);
        EXPECT_EQ(moved.result, row.expected.result);
        EXPECT_EQ(moved.bytes, row.expected.bytes);
        EXPECT_EQ(recorder->received().size(), row.received);
        usb.setFaults(recorder->instanceId(), {});
    }
}

// A stream that pauses midway: the transfer the host gives up reports the bytes that came before
// the pause, and the rest follows. A stream that stalls midway: the stalled transfer reports the
// bytes before the stall, the packet at the stall is lost, and the rest follows once the halt is
// cleared.
TEST_F(UsbEmulatorTest, AStreamPausesOrStallsMidway) {
    const std::vector<uint8_t> whole = wholeStream();
    constexpr size_t kFaultAt = 640; // ten packets
    ASSERT_GT(whole.size(), 2 * kFaultAt);
    for (const bool stall : {false, true}) {
        SCOPED_TRACE(stall ? "stall" : "pause");
        testsupport::UsbFaults faults;
        (stall ? faults.stallAtStreamByte : faults.pauseAtStreamByte) = kFaultAt;
        usb.setFaults(recorder->instanceId(), faults);
        startStream();
        std::vector<uint8_t> stream;
        const Moved first = receive(stream, kStreamRead, stall ? kLongMs : kHeldBackMs);
        EXPECT_EQ(first.result, stall ? LIBUSB_ERROR_PIPE : LIBUSB_ERROR_TIMEOUT);
        EXPECT_EQ(first.bytes, static_cast<int>(kFaultAt));
        if (stall) {
            EXPECT_EQ(receive(stream, kStreamRead).result, LIBUSB_ERROR_PIPE) << "still halted";
            ASSERT_EQ(libusb_clear_halt(handle, kBulkIn), 0);
        }
        EXPECT_EQ(receive(stream, kStreamRead).result, 0);
        std::vector<uint8_t> expected = whole;
        if (stall) {
            expected.erase(expected.begin() + kFaultAt, expected.begin() + kFaultAt + 64);
        }
        EXPECT_EQ(stream, expected);
    }
}
