#pragma once

#include "simulators/hw2/Simulator.h"
#include "testsupport/EnvScope.h"
#include "testsupport/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <memory>

// A simulator on a socket in a private temporary folder, named to the driver through the
// environment for the length of one test.
class SimulatorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        ASSERT_TRUE(simulator.start(folder_.path() + "/recorders.sock"));
        socket_ = std::make_unique<testsupport::EnvScope>("HW2_SIMULATOR_SOCKET", simulator.socketPath());
    }

    void TearDown() override {
        socket_.reset();
        simulator.stop();
    }

    hw2sim::Simulator simulator;

private:
    testsupport::TemporaryFolder folder_;
    std::unique_ptr<testsupport::EnvScope> socket_;
};
