#pragma once

#include <functional>

namespace testsupport {

// Runs work on a thread of its own on which the kernel itself fails one kind of flush with EIO:
// a seccomp filter on that thread alone, gone when the thread ends. It lies beneath every table
// of calls the program keeps, so a row run through it shows that the program's own calls reach
// the system. Linux only. False, with nothing run, when the filter could not be put in place.
enum class KernelFlush { FileData, Folder }; // fdatasync, fsync

bool runWhileTheKernelFails(KernelFlush flush, const std::function<void()>& work);

} // namespace testsupport
