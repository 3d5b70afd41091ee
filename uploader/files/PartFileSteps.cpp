/*
 * Passes the disk steps on to lockedfiles, with empty hooks where a replacement can watch, and
 * keeps the process-wide choice of steps in one atomic pointer, null meaning the system's.
 */
#include "files/PartFileSteps.h"

#include "platform/os/LockedFiles.h"

#include <atomic>

namespace {

PartFileSteps systemSteps;
std::atomic<PartFileSteps*> installed{nullptr};

} // namespace

void PartFileSteps::created(const std::string&) {}

void PartFileSteps::startWriteBack(int file) {
    lockedfiles::startWriteBack(file);
}

void PartFileSteps::written(const std::string&) {}

bool PartFileSteps::flushData(int file, const std::string&) {
    return lockedfiles::flushData(file);
}

lockedfiles::Move PartFileSteps::moveToNewName(const std::string& part, const std::string& target) {
    return lockedfiles::moveToNewName(part, target);
}

bool PartFileSteps::flushFolder(const std::string& folder) {
    return lockedfiles::flushFolder(folder);
}

PartFileSteps& partFileSteps() {
    // Loaded once, so the null test and the use see the same pointer while another thread swaps
    // it.
    PartFileSteps* steps = installed.load();
    return steps ? *steps : systemSteps;
}

PartFileSteps* usePartFileSteps(PartFileSteps* steps) {
    return installed.exchange(steps);
}
