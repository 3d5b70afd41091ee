#include "testsupport/PrivateNetwork.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <set>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {
namespace {

std::string failed(const char* step) {
    return std::string(step) + ": " + std::strerror(errno);
}

// The loopback interface up, and each address on an alias of it.
std::string raiseLoopback(const std::vector<TestHost>& hosts) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return failed("socket");
    std::string error;
    ifreq flags{};
    std::snprintf(flags.ifr_name, IFNAMSIZ, "lo");
    if (::ioctl(fd, SIOCGIFFLAGS, &flags) != 0) {
        error = failed("reading the loopback flags");
    } else {
        flags.ifr_flags = short(flags.ifr_flags | IFF_UP | IFF_RUNNING);
        if (::ioctl(fd, SIOCSIFFLAGS, &flags) != 0)
            error = failed("raising the loopback interface");
    }
    std::set<std::string> addresses;
    for (const TestHost& host : hosts)
        addresses.insert(host.address);
    int aliases = 0;
    for (const std::string& text : addresses) {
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
    if (error.empty() && ::mount(path, "/etc/hosts", nullptr, MS_BIND, nullptr) != 0)
        error = failed("mounting the hosts file");
    // The mount keeps the file alive; the name can go.
    ::unlink(path);
    return error;
}

} // namespace

std::string enterPrivateNetwork(const std::vector<TestHost>& hosts) {
    if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0)
        return failed("unshare");
    // Mounts made from here stay in this namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failed("making the mounts private");
    if (std::string error = raiseLoopback(hosts); !error.empty())
        return error;
    return nameHosts(hosts);
}

bool privateNetworkRequired() {
    const char* ci = std::getenv("CI");
    return ci && std::string_view(ci) == "true";
}

} // namespace testsupport
