/*
 * Checks when a firmware upgrade is asked for, first over simulated recorders read through
 * NewHartwatchDevice, then on the bare version rule, and that the page address is a well-formed
 * https one. One outdated recorder among those plugged in is enough; a recorder that cannot be
 * read does not count.
 */
#include "recorders/configuration/NewHartwatchConfFirmware.h"

#include "recorders/NewHartwatchDevice.h"
#include "testsupport/SimulatedRecorders.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Firmware versions as the recorders' BCD bytes; an unreadable recorder refuses its status.
struct Plugged {
    std::uint8_t major;
    std::uint8_t minor;
    bool readable = true;
};

TEST(NewHartwatchConfFirmwareTest, UpgradeNeededOverSimulatedRecorders) {
    struct Case {
        const char* name;
        std::vector<Plugged> recorders;
        bool needed;
    };
    const Case cases[] = {
        {"none", {}, false},
        {"1.30 then 0.99", {{0x01, 0x30}, {0x00, 0x99}}, true},
        {"2.0", {{0x02, 0x00}}, false},
        {"1.25", {{0x01, 0x25}}, false},
        {"1.24", {{0x01, 0x24}}, true},
        {"old but unreadable", {{0x01, 0x10, false}, {0x01, 0x25}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedHw2Recorders sim;
        int n = 0;
        for (const Plugged& p : c.recorders) {
            auto recorder = sim.addRecorder("FW" + std::to_string(++n), {});
            hw2sim::StatusFields status = recorder->status();
            status.firmwareMajor = p.major;
            status.firmwareMinor = p.minor;
            recorder->setStatus(status);
            if (!p.readable) {
                hw2sim::Faults faults;
                // Version 1.10 in the last case would need the upgrade, but opening is refused, so
                // that recorder is passed over.
                faults.refuseOpen = true;
                recorder->setFaults(faults);
            }
        }
        NewHartwatchDevice device;
        int asked = 0;
        EXPECT_EQ(hw2conf::isUpgradeNeeded(device, [&asked] { ++asked; }), c.needed);
        // With no upgrade needed the callback must have run at least once per recorder; with one
        // found, a single call is enough, as the search may stop there.
        EXPECT_GE(asked, c.needed ? 1 : static_cast<int>(c.recorders.size()));
    }
}

TEST(NewHartwatchConfFirmwareTest, VersionRule) {
    // The limit is 1.25 and the major number decides first: 0.99 needs the upgrade though 99 is
    // above 25, and 2.0 does not though 0 is below it.
    const std::tuple<int, int, bool> cases[] = {{0, 99, true},  {1, 0, true},   {1, 24, true},
                                                {1, 25, false}, {1, 99, false}, {2, 0, false}};
    for (const auto& [major, minor, needed] : cases)
        EXPECT_EQ(hw2conf::firmwareNeedsUpgrade(major, minor), needed) << major << "." << minor;
}

TEST(NewHartwatchConfFirmwareTest, PageIsAFixedHttpsAddress) {
    const QUrl page(QString::fromLatin1(hw2conf::firmwareUpgradePage));
    EXPECT_TRUE(page.isValid());
    EXPECT_EQ(page.scheme(), "https");
    EXPECT_FALSE(page.host().isEmpty());
}

} // namespace
