/*
 * Makes a uniquely named folder under /tmp and removes it with its contents on destruction.
 */
#include "testsupport/TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>

namespace testsupport {

TemporaryFolder::TemporaryFolder() {
    char pattern[] = "/tmp/zeredira-test-XXXXXX";
    // mkdtemp replaces the X's in pattern itself; on failure path_ stays empty.
    if (mkdtemp(pattern))
        path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code error;
    if (!path_.empty())
        std::filesystem::remove_all(path_, error);
}

} // namespace testsupport
