#include "testsupport/KernelFailingFlushes.h"

#include <cerrno>
#include <cstddef>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

namespace {

// Every call of the system call numbered call fails with EIO; the others pass.
bool failOnThisThread(unsigned call) {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EIO & SECCOMP_RET_DATA)),
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // Without privileges a filter needs no_new_privs; both stay with this thread alone.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

} // namespace

bool runWhileTheKernelFails(KernelFlush flush, const std::function<void()>& work) {
    bool filtered = false;
    std::thread thread([&] {
        filtered = failOnThisThread(flush == KernelFlush::FileData ? SYS_fdatasync : SYS_fsync);
        if (filtered)
            work();
    });
    thread.join();
    return filtered;
}

} // namespace testsupport
