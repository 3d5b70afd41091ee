#!/usr/bin/env bash
# Builds a preset (its configure and build presets share the name) and keeps the build's output
# in build/<preset>-build.log. A warning of the compilers, the linker or a generator fails the
# build under CI=true (CI builds from nothing, so its log holds every compile); elsewhere the
# warnings are counted at the end.
#   scripts/build-preset.sh <preset> [arguments of cmake --build]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=$1
shift
mkdir -p build
log="build/$preset-build.log"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" "$@" 2>&1 | tee "$log"
warnings=$(grep -c "warning:" "$log" || true)
if [ "$warnings" -ne 0 ]; then
  echo "build of preset $preset: $warnings warning lines (see $log):" >&2
  grep "warning:" "$log" | sort | uniq -c | sort -rn | head -20 >&2
  if [ "${CI:-}" = true ]; then
    exit 1
  fi
fi
