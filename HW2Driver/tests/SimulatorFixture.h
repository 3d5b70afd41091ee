#pragma once

#include "simulators/hw2/Simulator.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

// A simulator on a socket in a private temporary folder, named to the driver through the
// environment for the length of one test.
class SimulatorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/hw2-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        ASSERT_TRUE(simulator.start(folder_ + "/recorders.sock"));
        setenv("HW2_SIMULATOR_SOCKET", simulator.socketPath().c_str(), 1);
    }

    void TearDown() override {
        unsetenv("HW2_SIMULATOR_SOCKET");
        simulator.stop();
        std::filesystem::remove_all(folder_);
    }

    hw2sim::Simulator simulator;

private:
    std::string folder_;
};
