/*
 * Swaps the token, so the weak references in earlier continuations expire.
 */
#include "workflows/association/ReplyGuard.h"

void ReplyGuard::reset() {
    token_ = std::make_shared<const int>(0);
}
