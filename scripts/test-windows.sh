#!/usr/bin/env bash
# The Windows stage: builds the DLLs for 32-bit x86 (preset windows) and x86_64 (windows64),
# checks both statically and runs the x86_64 build's tests under wine64, each in a Wine prefix
# the test makes (WINEDEBUG=-all). The Wine tests start the Linux simulators and the loopback
# analysis service of a Linux build (ZEREDIRA_LINUX_BUILD_DIR, default build/asan; the three are
# brought up to date first).
# Each build goes through scripts/build-preset.sh: its log is kept in build/<preset>-build.log and
# a warning fails it under CI=true. Extra arguments go to ctest of the windows64 build.
# The desktop program's libraries are built first into their cache (scripts/windows-libs.sh);
# with the cache complete that takes seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
JOBS=$jobs bash scripts/windows-libs.sh
linux_build=${ZEREDIRA_LINUX_BUILD_DIR:-$PWD/build/asan}

[[ -f $linux_build/CMakeCache.txt ]] || cmake --preset asan >/dev/null
cmake --build "$linux_build" -j "$jobs" --target hw2-simulator hmoor-sim analysis-service

export WINEDEBUG=-all
for preset in windows windows64; do
  cmake --preset "$preset" -DZEREDIRA_LINUX_BUILD_DIR="$linux_build" >/dev/null
  bash scripts/build-preset.sh "$preset" -j "$jobs"
done
ctest --preset windows
ctest --preset windows64 -j "$jobs" "$@"

# The desktop program for x86_64 over the Windows libraries' cache, and its tests under wine64.
cmake --preset windows64-program -DZEREDIRA_LINUX_BUILD_DIR="$linux_build" >/dev/null
bash scripts/build-preset.sh windows64-program -j "$jobs"
ctest --preset windows64-program -j "$jobs"
