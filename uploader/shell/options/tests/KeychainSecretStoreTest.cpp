/*
 * Checks that KeychainSecretStore reports itself unavailable when no session bus address is set,
 * when the address leads nowhere, and when a live bus has no keyring service. Each test points
 * DBUS_SESSION_BUS_ADDRESS at its case through ScopedEnvironment before it builds the store. The
 * variable belongs to the whole process, so the guard puts the old value back at the end of the
 * test, even after a failed assertion returns early.
 */
#include "shell/options/KeychainSecretStore.h"

#include "testsupport/CannotRunHere.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Restores an environment variable after the test.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value)
        : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        // A null value unsets the variable, which differs from setting it to an empty string.
        if (value != nullptr)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~ScopedEnvironment() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; string literals do.
    const char* name_;
    QByteArray old_;
    // qgetenv() gives an empty array for both an unset and an empty variable, so this flag tells
    // the destructor which to restore.
    bool had_;
};

TEST(KeychainSecretStoreTest, WithoutSessionBusNothingIsTriedAndNothingStored) {
    ScopedEnvironment noBus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    KeychainSecretStore store(QStringLiteral("zeredira-test"));
    EXPECT_FALSE(store.isAvailable());
    EXPECT_FALSE(store.read(QStringLiteral("ProxyPassword")).has_value());
    EXPECT_FALSE(store.write(QStringLiteral("ProxyPassword"), QStringLiteral("secret")));
}

TEST(KeychainSecretStoreTest, UnreachableSessionBusIsNoKeyring) {
    ScopedEnvironment deadBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zeredira-test-bus");
    KeychainSecretStore store(QStringLiteral("zeredira-test"), 2000);
    EXPECT_FALSE(store.isAvailable());
    EXPECT_FALSE(store.write(QStringLiteral("ProxyPassword"), QStringLiteral("secret")));
}

// A private session bus of our own with no keyring service on it.
TEST(KeychainSecretStoreTest, SessionBusWithoutKeyringIsNoKeyring) {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        CANNOT_RUN_HERE("dbus-daemon is not installed");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString address = QStringLiteral("unix:path=") + folder.filePath(QStringLiteral("bus"));
    QProcess bus;
    bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                       QStringLiteral("--address=") + address, QStringLiteral("--print-address")});
    // The daemon prints its address because of --print-address, so the first output is the sign
    // that the store can be pointed at it.
    ASSERT_TRUE(bus.waitForReadyRead(10000)) << "dbus-daemon did not start";

    ScopedEnvironment privateBus("DBUS_SESSION_BUS_ADDRESS", address.toUtf8().constData());
    KeychainSecretStore store(QStringLiteral("zeredira-test"), 5000);
    EXPECT_FALSE(store.isAvailable());
    EXPECT_FALSE(store.read(QStringLiteral("ProxyPassword")).has_value());
    bus.terminate();
    bus.waitForFinished(5000);
}

} // namespace

int main(int argc, char** argv) {
    // QProcess and other Qt classes expect an application object, so it lives here around all the
    // tests.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
