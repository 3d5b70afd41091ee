// Faults in a worker thread, as a use after free does: the test prefix must end it at once.
#include <cstdint>
#include <cstdio>
#include <thread>

int main() {
    std::puts("faulting");
    std::fflush(stdout);
    std::thread worker([] {
        volatile std::uintptr_t address = 0x8;
        *reinterpret_cast<volatile int*>(address) = 1;
    });
    worker.join();
    return 0;
}
