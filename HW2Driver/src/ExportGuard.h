#pragma once

#include <exception>
#include <new>

namespace hw2 {

// Logs why an export gave up: one line on standard error and one in the driver log.
void logExportFailure(const char* exportName, const char* reason) noexcept;

// Runs the work of one export. Its caller is C code, which no exception may reach: one that
// comes up (memory running out, most likely) is logged and the export gives `failure`.
template <typename Result, typename Work>
Result guardExport(const char* exportName, Result failure, Work&& work) noexcept {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        logExportFailure(exportName, "out of memory");
    } catch (const std::exception& e) {
        logExportFailure(exportName, e.what());
    } catch (...) {
        logExportFailure(exportName, "unknown exception");
    }
    return failure;
}

} // namespace hw2
