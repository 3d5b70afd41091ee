#include <QCoreApplication>
#include <gtest/gtest.h>

// main() for tests that need an event loop (workers' calls onto the UI thread, timers) but no
// windows.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
