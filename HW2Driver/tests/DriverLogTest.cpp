/*
 * Checks which lines the driver's log keeps, how they fill a buffer of fixed size, and what
 * empties or removes it. Opening devices serves as the source of lines: a transport without
 * devices makes each open fail, yet the attempt is logged. The log and the transport are shared by
 * the whole process, so each test sets a level first and the teardown resets both.
 */
#include "DriverLog.h"

#include "Devices.h"
#include "Operations.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace hw2;

namespace {

class NoDevices : public Transport {
public:
    std::vector<DeviceEntry> enumerate() override { return {}; }
    std::unique_ptr<Connection> open(const DeviceEntry&) override { return nullptr; }
};

// Splits collected bytes into lines, each ended by a NUL: the five bytes of "ab" and "c" with
// their NULs are read at 0 and 3, and the walk stops at 5.
std::vector<std::string> lines(const char* buffer, int bytes) {
    std::vector<std::string> out;
    for (int at = 0; at < bytes;) {
        out.emplace_back(buffer + at);
        at += static_cast<int>(out.back().size()) + 1;
    }
    return out;
}

class DriverLogTest : public ::testing::Test {
protected:
    void SetUp() override { setTransportOverride(std::make_shared<NoDevices>()); }
    void TearDown() override {
        setTransportOverride(nullptr);
        driverLog().close();
    }
    // collect is given no size, so this must be at least as large as the biggest log buffer set in
    // these tests, 1024.
    std::vector<char> dest = std::vector<char>(1024, 0);
};

} // namespace

TEST_F(DriverLogTest, KeepsLinesFromLevelFourOnly) {
    driverLog().setLevel(3, 1024);
    // The null status record is not needed, because the open fails first.
    EXPECT_EQ(getDeviceStatus(openDeviceByIndex(0), nullptr), 0);
    EXPECT_EQ(driverLog().collect(dest.data()), 0);

    driverLog().setLevel(4, 1024);
    getDeviceStatus(openDeviceByIndex(0), nullptr);
    getDeviceStatus(openDeviceBySerial("hw1234abcdef"), nullptr);
    const int bytes = driverLog().collect(dest.data());
    EXPECT_EQ(lines(dest.data(), bytes),
              (std::vector<std::string>{"open device by index (0)", "open device by serial (hw1234abcdef)"}));
}

TEST_F(DriverLogTest, ALineIsKeptOnlyWhenItAndItsNulEndInsideTheBuffer) {
    driverLog().setLevel(4, 64);
    for (int i = 0; i < 3; ++i) {
        openDeviceByIndex(0); // 24 characters and a NUL each
    }
    // Two lines take 50 of the 64 bytes; the third would end at 75 and is dropped whole, not cut.
    const int bytes = driverLog().collect(dest.data());
    EXPECT_EQ(bytes, 50);
    EXPECT_EQ(lines(dest.data(), bytes).size(), 2u);

    // The second line would end at byte 50, exactly the capacity, so only the first 25 bytes are
    // kept.
    driverLog().setLevel(4, 50);
    openDeviceByIndex(0);
    openDeviceByIndex(0);
    EXPECT_EQ(driverLog().collect(dest.data()), 25) << "a line ending exactly at the capacity is dropped";
}

TEST_F(DriverLogTest, CollectingEmptiesTheLog) {
    driverLog().setLevel(4, 256);
    openDeviceByIndex(7);
    EXPECT_EQ(driverLog().collect(dest.data()), 25);
    EXPECT_EQ(driverLog().collect(dest.data()), 0);
    EXPECT_EQ(driverLog().collect(nullptr), 0);
}

TEST_F(DriverLogTest, ZeroSizedBufferKeepsNothingAndExitRemovesTheLog) {
    // A size of zero or below still returns a buffer, but no line fits into it.
    EXPECT_NE(driverLog().setLevel(4, 0), nullptr);
    openDeviceByIndex(0);
    EXPECT_EQ(driverLog().collect(dest.data()), 0);

    EXPECT_NE(driverLog().setLevel(4, -10), nullptr);
    openDeviceByIndex(0);
    EXPECT_EQ(driverLog().collect(dest.data()), 0);

    driverLog().setLevel(4, 256);
    openDeviceByIndex(0);
    // Closing discards the line already kept, and later opens add nothing until a level is set
    // again.
    driverLog().close();
    EXPECT_EQ(driverLog().collect(dest.data()), 0);
    openDeviceByIndex(0);
    EXPECT_EQ(driverLog().collect(dest.data()), 0);
}

TEST_F(DriverLogTest, NewLevelStartsAnEmptyBufferAndLongLinesAreCut) {
    driverLog().setLevel(4, 1024);
    openDeviceByIndex(1);
    // Setting a level again drops the line logged before it, even though level and size are
    // unchanged.
    char* fresh = driverLog().setLevel(4, 1024);
    EXPECT_EQ(fresh[0], 0);
    const std::string longSerial(400, 'a');
    // The full line would have 424 characters: 23 before the serial, 400 of it and the closing
    // bracket. It is cut to 255 and a NUL, 256 bytes in all.
    driverLog().append("open device by serial (%s)", longSerial.c_str());
    const int bytes = driverLog().collect(dest.data());
    EXPECT_EQ(bytes, 256);
    EXPECT_EQ(std::string(dest.data()).size(), 255u);
}
