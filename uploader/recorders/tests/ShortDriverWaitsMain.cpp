#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

// hmoordrv reads its wait scale when it loads, before main: without one the process starts
// itself again with the scale set, so the protocol's 10 s and 40 s waits take milliseconds, and
// with patience for a simulated recorder that shares a busy machine.
int main(int argc, char** argv) {
    if (std::getenv("HMOORDRV_WAIT_SCALE") == nullptr) {
        setenv("HMOORDRV_WAIT_SCALE", "0.001", 1);
        setenv("HMOORDRV_REPLY_PATIENCE", "20", 1);
        execv("/proc/self/exe", argv);
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
