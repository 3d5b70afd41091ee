#pragma once

#include <string>

// A folder of its own under the temporary folder, emptied between inputs and removed at the end.
class PrivateFolder {
public:
    PrivateFolder();
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::string& path() const { return path_; }
    // Removes everything inside, whatever modes the entries were given.
    void empty();

private:
    std::string path_;
};
