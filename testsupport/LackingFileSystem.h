#pragma once

#include <memory>
#include <vector>

namespace testsupport {

// While this lives, the moves beneath lockedfiles meet a file system that lacks calls, as FUSE
// mounts and FAT-family drivers do: renameat2's RENAME_NOREPLACE flag answers EINVAL, and also
// link() answers EPERM. The other calls stay as they were. Made and ended while no file is being
// written; its end puts back the calls it found. On Windows a move that never replaces a file is
// the system's own on every file system: there only the whole file system is offered.
class LackingFileSystem {
public:
    enum class Lacking { Nothing, RenameFlag, RenameFlagAndLinks };

    // The file systems this system's moves can meet, the whole one first.
    static std::vector<Lacking> kinds();
    static const char* nameOf(Lacking lacking);

    explicit LackingFileSystem(Lacking lacking);
    ~LackingFileSystem();
    LackingFileSystem(const LackingFileSystem&) = delete;
    LackingFileSystem& operator=(const LackingFileSystem&) = delete;

    // How often a lacking call was asked for so far.
    int refusedCalls() const;

private:
    // The calls it replaced, as it found them.
    struct Found;
    std::unique_ptr<const Found> found_;
};

} // namespace testsupport
