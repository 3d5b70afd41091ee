#pragma once

#include <cstddef>
#include <string>

// A new file beside a target, written in full and then moved to the target's name, never over a
// file there. Its name (the
// target's name, ".zeredira-part-", eight random hex digits and eight check digits made from the
// target's file name and the random ones) tells this program's parts from every other file, and a
// lock held while it is written tells a part that a killed process left from one still being
// written.
class PartFile {
public:
    // Creates the part, first removing the abandoned parts in the target's folder.
    explicit PartFile(const std::string& targetPath);
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    bool valid() const { return lock_ >= 0; }
    const std::string& path() const { return path_; }

    // Its writer wrote this many more bytes: the written data goes on its way to the disk every
    // few megabytes, so that the flush in moveIntoPlace() has little left to wait for.
    void wrote(std::size_t bytes);

    // Flushes the part's data to the disk, renames it to the target, unless a file has that name
    // already, and flushes the folder's entries. False when any step fails: the part is then
    // removed (after the rename, under the target's name); a file of that name that this part did
    // not become stays as it was.
    bool moveIntoPlace();
    // Whether moveIntoPlace() failed because a file had the target's name.
    bool nameTaken() const { return nameTaken_; }

private:
    std::string targetPath_;
    std::string path_;
    int lock_ = -1;           // open on the part, locked, until the part is moved or removed
    std::size_t notSent_ = 0; // bytes written since the last write-back began
    bool nameTaken_ = false;
};

// Removes the parts in folder whose writer is gone: files named as a PartFile names its part, check
// digits included, that no live writer holds locked. Other files (those only named like parts
// too), links and parts still being written stay.
void removeAbandonedPartFiles(const std::string& folder);
