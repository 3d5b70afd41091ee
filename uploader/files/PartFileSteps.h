#pragma once

#include "platform/os/LockedFiles.h"

#include <string>

// The steps a part file takes on the disk, in this order: made, written by its writer, its data
// flushed, moved to the target's name (never over a file there), the folder's entries flushed.
// They can be replaced for the whole process, so that tests record their order (and what a flow
// does after them) and benchmarks leave the flushes out. Calls come from any thread that writes a
// file.
class PartFileSteps {
public:
    virtual ~PartFileSteps() = default;

    // The part was just made under its name; its writer has not locked it yet.
    virtual void created(const std::string& part);
    // The part's data written so far starts on its way to the disk; file is open on it.
    virtual void startWriteBack(int file);
    // Its writer wrote every byte of the part.
    virtual void written(const std::string& part);
    // The part's data on the disk; file is open on it.
    virtual bool flushData(int file, const std::string& part);
    // The part under the target's name, unless a file has that name already.
    virtual lockedfiles::Move moveToNewName(const std::string& part, const std::string& target);
    // The folder's new entry (a file's or a folder's) on the disk.
    virtual bool flushFolder(const std::string& folder);
};

// The steps every part file takes now: the system's, unless others were installed.
PartFileSteps& partFileSteps();
// Installs steps for every part file from now on; nullptr gives back the system's. The caller
// keeps them alive until they are replaced. Returns the steps installed before (nullptr: the
// system's), for the caller to put back.
PartFileSteps* usePartFileSteps(PartFileSteps* steps);
