/*
 * Swaps entries in the program's table of disk calls for functions that refuse, and puts the found
 * ones back at the end. The table and the refusal count are shared by the whole process, so
 * objects that overlap must end in reverse order.
 */
#include "platform/os/DiskCallsPosix.h"
#include "testsupport/LackingFileSystem.h"

#include <atomic>
#include <cerrno>

namespace testsupport {

namespace {

// Outside the class because the table takes plain functions, which have no object to count in.
std::atomic<int> refused{0};

// Fails as a system call does: -1, with the reason in errno.
int refuse(int error) {
    ++refused;
    errno = error;
    return -1;
}

int renameWithoutTheFlag(const char*, const char*) {
    return refuse(EINVAL);
}

int linkRefused(const char*, const char*) {
    return refuse(EPERM);
}

} // namespace

struct LackingFileSystem::Found {
    int (*renameNoReplace)(const char*, const char*);
    int (*hardLink)(const char*, const char*);
};

std::vector<LackingFileSystem::Lacking> LackingFileSystem::kinds() {
    return {Lacking::Nothing, Lacking::RenameFlag, Lacking::RenameFlagAndLinks};
}

const char* LackingFileSystem::nameOf(Lacking lacking) {
    switch (lacking) {
    case Lacking::Nothing:
        return "a file system with every call";
    case Lacking::RenameFlag:
        return "a file system without the rename flag";
    case Lacking::RenameFlagAndLinks:
        return "a file system without the rename flag and hard links";
    }
    return "";
}

LackingFileSystem::LackingFileSystem(Lacking lacking) {
    refused = 0;
    auto& calls = lockedfiles::diskCalls();
    // Taken before either store; otherwise the destructor would put the refusing functions back.
    found_ = std::make_unique<const Found>(Found{calls.renameNoReplace.load(), calls.hardLink.load()});
    if (lacking != Lacking::Nothing)
        calls.renameNoReplace.store(renameWithoutTheFlag);
    if (lacking == Lacking::RenameFlagAndLinks)
        calls.hardLink.store(linkRefused);
}

LackingFileSystem::~LackingFileSystem() {
    lockedfiles::diskCalls().renameNoReplace.store(found_->renameNoReplace);
    lockedfiles::diskCalls().hardLink.store(found_->hardLink);
}

int LackingFileSystem::refusedCalls() const {
    return refused;
}

} // namespace testsupport
