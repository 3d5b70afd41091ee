#pragma once

#include <string>

namespace testsupport {

// A private folder (mode 0700 under /tmp; on Windows in the user's temporary folder), removed
// with its contents when this goes. Its path has forward slashes, in UTF-8.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // Empty when no folder could be made.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace testsupport
