#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, in the build CI runs too:
# clang with AddressSanitizer + UndefinedBehaviorSanitizer and each library's sources in unity
# batches (preset asan, build/asan). Extra arguments go to ctest (for example: -R dbapi_tests).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
bash scripts/build-preset.sh asan -j "$jobs"
# The tests spend most of their time waiting (event loops, simulated recorders, the loopback
# service), so more of them run at once than there are processors.
ctest --preset asan -j "$((jobs * 2 + 1))" "$@"
