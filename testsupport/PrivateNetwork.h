#pragma once

#include <string>
#include <vector>

namespace testsupport {

// A name a test wants resolved, and the address it stands for.
struct TestHost {
    std::string name;
    std::string address; // IPv4
};

// Where the calling test goes on after runInPrivateNetwork.
struct PrivateNetworkRun {
    bool inside = false;     // this process is the copy inside the namespaces: run the test's body
    std::string unavailable; // outside: why no namespace could be made; empty when the copy ran
};

// Runs the calling test again in a copy of this program with user, network and mount namespaces
// of its own, as `unshare -Urnm` makes them, so an ordinary user can: inside, the loopback
// interface is up, every test host's address is on it, and an /etc/hosts names them (besides
// localhost). Outside, a copy that fails fails the calling test. The caller runs its body only
// when `inside` is true.
PrivateNetworkRun runInPrivateNetwork(const std::vector<TestHost>& hosts);

} // namespace testsupport
