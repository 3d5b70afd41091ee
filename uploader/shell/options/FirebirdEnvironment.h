#pragma once

namespace firebird {

// Makes the embedded engine usable by an ordinary user before its first use: the engine keeps its
// lock files in FIREBIRD_LOCK (default /tmp/firebird, which belongs to whoever made it first).
// When FIREBIRD_LOCK is not set, it is pointed at a folder of this user only,
// /tmp/zeredira-firebird-<uid> (0700), so every process of this user opening the same database
// shares the same locks. Runs once per process; throws std::runtime_error when the folder is unsafe.
void prepareEmbeddedEngine();

} // namespace firebird
