#pragma once

#include <string>
#include <vector>

namespace testsupport {

// A name a test wants resolved, and the address it stands for.
struct TestHost {
    std::string name;
    std::string address; // IPv4
};

// Moves the calling thread into a network namespace and a mount namespace of its own: the loopback
// interface up, every test host's address on it, and an /etc/hosts that names them (besides
// localhost). Threads the caller starts afterwards share both; the rest of the process keeps the
// real network. Needs the rights to make namespaces (root, here). Returns an empty text when done,
// else why it could not be made.
std::string enterPrivateNetwork(const std::vector<TestHost>& hosts);

// Whether a missing private network fails a test instead of skipping it: under CI=true.
bool privateNetworkRequired();

} // namespace testsupport
