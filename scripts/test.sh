#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, in the build CI runs too:
# clang with AddressSanitizer + UndefinedBehaviorSanitizer and each library's sources in unity
# batches (preset asan, build/asan). Extra arguments go to ctest (for example: -R dbapi_tests).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs" "$@"
