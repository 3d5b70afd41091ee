#include "ExportGuard.h"

#include "DriverLog.h"

#include <cstdio>

namespace hw2 {

void logExportFailure(const char* exportName, const char* reason) noexcept {
    std::fprintf(stderr, "HW2Driver: %s failed: %s\n", exportName, reason);
    try {
        driverLog().append("%s failed: %s", exportName, reason);
    } catch (...) {
        // The log's lock could not be taken: the line on standard error has to do.
    }
}

} // namespace hw2
