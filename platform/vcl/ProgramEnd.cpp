/*
 * A one-way flag, atomic because other threads read it.
 */
#include "platform/vcl/ProgramEnd.h"

#include <atomic>

namespace vcl {
namespace {

std::atomic<bool> endRequested{false};

} // namespace

void requestProgramEnd() {
    endRequested = true;
}

bool programEndRequested() {
    return endRequested;
}

} // namespace vcl
