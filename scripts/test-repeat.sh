#!/usr/bin/env bash
# Builds everything as the test command does (preset asan), then runs the whole test suite again
# and again pinned to two cores, as CI runs it, to catch a test that fails only now and then
# before CI does.
#   scripts/test-repeat.sh [N] [ctest arguments...]
# Every test runs N times (default 20) unless it fails first; extra arguments go to ctest (for
# example -R dbapi_tests). ZEREDIRA_REPEAT_CORES names the cores (default 0,1); as many tests run
# at a time as the test command runs on that many cores (twice the cores, plus one).
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-20}
if ! [[ "$count" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [N] [ctest arguments...]   (N: runs per test, a positive number)" >&2
  exit 2
fi
shift $(( $# > 0 ? 1 : 0 ))
cores=${ZEREDIRA_REPEAT_CORES:-0,1}

bash scripts/install-deps.sh
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$(nproc)"

jobs=$(( $(taskset -c "$cores" nproc) * 2 + 1 ))
echo "Running every test up to $count times on cores $cores, $jobs at a time"
start=$(date +%s)
taskset -c "$cores" ctest --preset asan -j "$jobs" --repeat "until-fail:$count" "$@"
echo "Every test passed $count times in a row on cores $cores ($(( $(date +%s) - start )) s)"
