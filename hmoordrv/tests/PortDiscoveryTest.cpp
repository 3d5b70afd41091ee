/*
 * Checks how recorder ports are told from other serial ports, first by the text rules alone and
 * then on a listing. The plain tests hand key names, serials and override lists straight to the
 * rule functions. The fixture tests build a small device tree, let listTtyPorts fill a vector from
 * it and pass that on to recorderBridgePorts, so no recorder has to be attached.
 */
#include "hmoordrv/PortDiscovery.h"

#include "testsupport/TemporaryFolder.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace hmoor {
namespace {

namespace fs = std::filesystem;

TEST(PortDiscovery, BridgeKeys) {
    // Letter case does not count, and the product has to end the key: &MI_00 behind it refuses the
    // same pair, while &Rev_0100 between vendor and product is accepted. 8A8E passes behind other
    // text, but ea60 without its vendor does not.
    const std::pair<const char*, bool> cases[] = {
        {"Vid_10c4&Pid_ea60", true},          {"VID_10C4&PID_EA60", true},
        {"anything&pid_8A8E", true},          {"Vid_10c4&Pid_ea60&MI_00", false},
        {"Vid_10c4&Pid_ea61", false},         {"Pid_ea60", false},
        {"Vid_10c4&Rev_0100&Pid_ea60", true}, {"", false},
    };
    for (const auto& [key, bridge] : cases)
        EXPECT_EQ(isBridgeKey(key), bridge) << key;
}

TEST(PortDiscovery, RecorderSerialPrefix) {
    EXPECT_TRUE(hasRecorderSerialPrefix("HV_00123"));
    EXPECT_TRUE(hasRecorderSerialPrefix("hv_x"));
    // The underscore belongs to the prefix, and the prefix has to stand at the very start.
    EXPECT_FALSE(hasRecorderSerialPrefix("HV"));
    EXPECT_FALSE(hasRecorderSerialPrefix("0001HV_"));
    EXPECT_FALSE(hasRecorderSerialPrefix(""));
}

TEST(PortDiscovery, OverrideList) {
    EXPECT_TRUE(overridePorts(nullptr).empty());
    EXPECT_TRUE(overridePorts("").empty());
    EXPECT_EQ(overridePorts("/dev/pts/5:/dev/pts/7"), (std::vector<std::string>{"/dev/pts/5", "/dev/pts/7"}));
    // Empty pieces give no port: the colons cut this text into four pieces and one is left.
    EXPECT_EQ(overridePorts("::/dev/a:"), (std::vector<std::string>{"/dev/a"}));
}

// A sysfs tree in a temporary folder: tty class links into USB devices as the kernel lays them out.
class FakeSysfs : public ::testing::Test {
protected:
    void SetUp() override {
        // With an empty path root_ would be relative and the tree would grow in the working
        // directory. A fatal failure here keeps the test body from running.
        ASSERT_FALSE(folder_.path().empty());
        fs::create_directories(root_ / "class" / "tty");
    }

    // A USB device with a serial bridge whose tty sits below its interface (usb-serial layout).
    void addUsbSerial(const std::string& tty, const std::string& usb, const std::string& vendor,
                      const std::string& product, const char* serial) {
        const fs::path device = root_ / "devices" / "pci0000:00" / "usb1" / usb;
        const fs::path port = device / (usb + ":1.0") / tty;
        fs::create_directories(port / "tty" / tty);
        write(device / "idVendor", vendor);
        write(device / "idProduct", product);
        if (serial != nullptr)
            write(device / "serial", serial);
        // For ttyUSB0 on 1-1 the class link ends in 1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0, and the
        // device link there leads back to 1-1/1-1:1.0/ttyUSB0. The id files lie two folders above
        // that.
        fs::create_directory_symlink(port / "tty" / tty, root_ / "class" / "tty" / tty);
        fs::create_directory_symlink(port, port / "tty" / tty / "device");
    }
    // A tty that is not on USB (a platform serial port) and one without a device at all.
    void addOtherTtys() {
        const fs::path platform = root_ / "devices" / "platform" / "serial8250";
        fs::create_directories(platform / "tty" / "ttyS0");
        fs::create_directory_symlink(platform / "tty" / "ttyS0", root_ / "class" / "tty" / "ttyS0");
        fs::create_directory_symlink(platform, platform / "tty" / "ttyS0" / "device");
        fs::create_directories(root_ / "devices" / "virtual" / "tty" / "tty0");
        fs::create_directory_symlink(root_ / "devices" / "virtual" / "tty" / "tty0",
                                     root_ / "class" / "tty" / "tty0");
    }
    static void write(const fs::path& file, const std::string& text) { std::ofstream(file) << text << "\n"; }

    testsupport::TemporaryFolder folder_;
    // Has to stay below folder_: members are initialised in declaration order and this one reads
    // the folder's path.
    fs::path root_ = folder_.path();
};

TEST_F(FakeSysfs, FindsRecorderBridgesInNameOrder) {
    addUsbSerial("ttyUSB1", "1-2", "10c4", "EA60", "hv_000777");
    addUsbSerial("ttyUSB0", "1-1", "10c4", "ea60", "HV_000123");
    addUsbSerial("ttyUSB2", "1-3", "10c4", "ea60", "0001");     // another device on the same bridge chip
    addUsbSerial("ttyUSB3", "1-4", "0403", "6001", "HV_9");     // another bridge chip
    addUsbSerial("ttyUSB4", "1-5", "10c4", "ea60", nullptr);    // no USB serial
    addUsbSerial("ttyACM0", "1-6", "1234", "8a8e", "HV_CABLE"); // the recorder's own cable
    addOtherTtys();

    std::vector<TtyPort> ports;
    ASSERT_EQ(listTtyPorts(root_, "/dev", ports), 0);
    // Six USB ttys plus the two others: the listing keeps them all and the selection comes
    // afterwards.
    EXPECT_EQ(ports.size(), 8u);
    EXPECT_EQ(recorderBridgePorts(ports),
              (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1"}));
}

TEST_F(FakeSysfs, ReadsTheUsbDeviceAboveTheTerminal) {
    addUsbSerial("ttyUSB0", "1-1", "10c4", "ea60", "HV_000123");
    addOtherTtys();
    std::vector<TtyPort> ports;
    ASSERT_EQ(listTtyPorts(root_, "/devroot", ports), 0);
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[2].devicePath, "/devroot/ttyUSB0");
    EXPECT_EQ(ports[2].vendorId, "10c4");
    EXPECT_EQ(ports[2].productId, "ea60");
    EXPECT_EQ(ports[2].usbSerial, "HV_000123");
    EXPECT_TRUE(ports[0].productId.empty()); // ttyS0
    EXPECT_TRUE(ports[1].productId.empty()); // tty0
}

TEST_F(FakeSysfs, UnreadableClassFolderFails) {
    // The old entry shows that a failed listing also empties the caller's vector.
    std::vector<TtyPort> ports{{"stale", "", "", ""}};
    EXPECT_EQ(listTtyPorts(root_ / "missing", "/dev", ports), kPortListUnreadable);
    EXPECT_TRUE(ports.empty());
}

} // namespace
} // namespace hmoor
