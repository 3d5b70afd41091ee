/*
 * Reruns the calling test in a forked copy of the program with its own user, network and mount
 * namespaces. The outer process forks and listens on a pipe: end of file means the copy was
 * started, two ints tell which step failed and why. The copy arrives at runInPrivateNetwork()
 * again, recognises itself by an environment variable, sets up the network and returns to run the
 * test's body. The outer process waits for it and turns its exit status into the calling test's
 * result.
 */
#include "testsupport/PrivateNetwork.h"

#include "testsupport/ChildTestRun.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {
namespace {

// Names the test the copy inside the namespaces runs.
constexpr const char* insideVariable = "ZEREDIRA_INSIDE_PRIVATE_NETWORK";

// Reads errno, so it has to be called straight after the failing step.
std::string failed(const char* step) {
    return std::string(step) + ": " + std::strerror(errno);
}

// The loopback interface up, and each address on an alias of it.
std::string raiseLoopback(const std::vector<TestHost>& hosts) {
    // The socket is only a handle for the interface ioctls; nothing is sent through it.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return failed("socket");
    std::string error;
    ifreq flags{};
    std::snprintf(flags.ifr_name, IFNAMSIZ, "lo");
    if (::ioctl(fd, SIOCGIFFLAGS, &flags) != 0) {
        error = failed("reading the loopback flags");
    } else {
        // SIOCSIFFLAGS replaces the whole set of flags, so the new ones are added to those just
        // read.
        flags.ifr_flags = short(flags.ifr_flags | IFF_UP | IFF_RUNNING);
        if (::ioctl(fd, SIOCSIFFLAGS, &flags) != 0)
            error = failed("raising the loopback interface");
    }
    std::set<std::string> addresses;
    for (const TestHost& host : hosts)
        addresses.insert(host.address);
    int aliases = 0;
    for (const std::string& text : addresses) {
        // Keeps the first error, including one from raising the interface, from being overwritten
        // by a later one.
        if (!error.empty())
            break;
        ifreq alias{};
        std::snprintf(alias.ifr_name, IFNAMSIZ, "lo:%d", ++aliases);
        auto* address = reinterpret_cast<sockaddr_in*>(&alias.ifr_addr);
        address->sin_family = AF_INET;
        if (::inet_pton(AF_INET, text.c_str(), &address->sin_addr) != 1)
            error = "not an IPv4 address: " + text;
        else if (::ioctl(fd, SIOCSIFADDR, &alias) != 0)
            error = failed("adding a test host's address");
    }
    ::close(fd);
    return error;
}

// A hosts file naming localhost and the test hosts, over the system's one.
std::string nameHosts(const std::vector<TestHost>& hosts) {
    std::string text = "127.0.0.1 localhost\n::1 localhost\n";
    for (const TestHost& host : hosts)
        text += host.address + " " + host.name + "\n";
    char path[] = "/tmp/private-hosts-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0)
        return failed("making the hosts file");
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    std::string error = written ? std::string() : failed("writing the hosts file");
    // The bind mount covers the system's file for this mount namespace only, which is why
    // prepareNetwork() makes the mounts private first.
    if (error.empty() && ::mount(path, "/etc/hosts", nullptr, MS_BIND, nullptr) != 0)
        error = failed("mounting the hosts file");
    // The mount keeps the file alive; the name can go.
    ::unlink(path);
    return error;
}

// Inside the namespaces: the network the test asked for.
std::string prepareNetwork(const std::vector<TestHost>& hosts) {
    // Mounts made from here stay in this namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failed("making the mounts private");
    if (std::string error = raiseLoopback(hosts); !error.empty())
        return error;
    return nameHosts(hosts);
}

bool writeText(const char* path, const char* text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t length = ssize_t(std::strlen(text));
    // The kernel wants an id map in a single write, so a partial write counts as a failure and is
    // not continued.
    const bool written = ::write(fd, text, std::size_t(length)) == length;
    ::close(fd);
    return written;
}

// What the child needs, made before the fork: after it only calls that are safe in the copy of a
// threaded process remain.
struct CopyLaunch {
    ChildTestRun copy;
    std::string uidMap;
    std::string gidMap;

    // A map line holds the id inside, the id outside and the length of the range. For user 1000 it
    // is "0 1000 1": that user becomes root inside, and no other user is mapped.
    explicit CopyLaunch(const std::string& testName)
        : copy(testName, {{insideVariable, testName}}), uidMap("0 " + std::to_string(::getuid()) + " 1"),
          gidMap("0 " + std::to_string(::getgid()) + " 1") {}

    // In the child: namespaces, the user mapped to root in them, then the copy. On failure the
    // step's errno goes to the report pipe.
    [[noreturn]] void runChild(int report) {
        // Counts the steps that succeeded, which makes it the index of the failed one in
        // stepName(): if uid_map cannot be written, two steps have passed and 2 is "mapping the
        // user". The order matters, as the kernel lets an unprivileged process write gid_map only
        // after setgroups is denied.
        int step = 0;
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWNS) == 0 && ++step &&
            writeText("/proc/self/setgroups", "deny") && ++step &&
            writeText("/proc/self/uid_map", uidMap.c_str()) && ++step &&
            writeText("/proc/self/gid_map", gidMap.c_str()) && ++step)
            ::execve(copy.arguments()[0], copy.arguments(), copy.environment());
        // execve() returns only when it fails, so this point means that some step failed. errno is
        // copied before write() can change it.
        const int codes[2] = {step, errno};
        (void)!::write(report, codes, sizeof codes);
        ::_exit(127);
    }
};

const char* stepName(int step) {
    static const char* const names[] = {"making the namespaces", "denying setgroups", "mapping the user",
                                        "mapping the group", "starting the copy"};
    return names[step < 0 || step > 4 ? 4 : step];
}

} // namespace

PrivateNetworkRun runInPrivateNetwork(const std::vector<TestHost>& hosts) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string testName = std::string(test->test_suite_name()) + "." + test->name();
    PrivateNetworkRun run;
    // The variable holds the test's full name, so only the test it names takes this branch.
    if (const char* inside = std::getenv(insideVariable); inside && testName == inside) {
        const std::string error = prepareNetwork(hosts);
        run.inside = error.empty();
        if (!run.inside)
            ADD_FAILURE() << "the private network could not be set up: " << error;
        return run;
    }
    // Has to stay ahead of the fork, because its strings and argument lists allocate memory.
    CopyLaunch launch(testName);
    int report[2];
    // With O_CLOEXEC a successful execve() closes the child's write end, which is what ends the
    // read below without data.
    if (::pipe2(report, O_CLOEXEC) != 0) {
        run.unavailable = failed("pipe");
        return run;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0)
        launch.runChild(report[1]);
    ::close(report[1]);
    if (child < 0) {
        run.unavailable = failed("fork");
        ::close(report[0]);
        return run;
    }
    int codes[2] = {};
    // Blocks until the child has either started the copy or failed. A full pair of ints means
    // failure; end of file means the copy is running.
    const bool refused = ::read(report[0], codes, sizeof codes) == ssize_t(sizeof codes);
    ::close(report[0]);
    int status = 0;
    // Done for a refused child too, so that it does not stay behind as a zombie.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (refused) {
        run.unavailable = std::string(stepName(codes[0])) + ": " + std::strerror(codes[1]);
        return run;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the test failed inside its private network (status " << status << ")";
    // Exit status 0 alone is not enough: a copy whose filter matched no test would also end with
    // it.
    EXPECT_EQ(launch.copy.testsCompleted(), 1) << "the copy inside the private network ran no test";
    return run;
}

} // namespace testsupport
