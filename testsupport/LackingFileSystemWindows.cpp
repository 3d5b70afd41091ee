/*
 * Offers only the whole file system and replaces no calls, so tests that go through kinds() run
 * here unchanged and the refusal count is 0.
 */
#include "testsupport/LackingFileSystem.h"

namespace testsupport {

struct LackingFileSystem::Found {};

std::vector<LackingFileSystem::Lacking> LackingFileSystem::kinds() {
    return {Lacking::Nothing};
}

const char* LackingFileSystem::nameOf(Lacking) {
    return "a file system with every call";
}

LackingFileSystem::LackingFileSystem(Lacking) : found_(std::make_unique<const Found>()) {}

LackingFileSystem::~LackingFileSystem() = default;

int LackingFileSystem::refusedCalls() const {
    return 0;
}

} // namespace testsupport
