/*
 * Owns a uniquely named folder for its lifetime; mkdtemp fills in the pattern in place, and the
 * path stays empty on failure.
 */
#include "Plugin/tests/harness/TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>

namespace pluginharness {

TemporaryFolder::TemporaryFolder() {
    char pattern[] = "/tmp/plugin-test-XXXXXX";
    if (mkdtemp(pattern))
        path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code error;
    if (!path_.empty())
        std::filesystem::remove_all(path_, error);
}

} // namespace pluginharness
