#!/usr/bin/env bash
# Builds the whole tree, tests included, with gcc and a GNU linker (preset gcc-check: unoptimised,
# without debugging information, in unity batches): the test command builds with clang and lld, so
# this catches what only gcc refuses or warns about, and links the shared libraries with
# --no-undefined and the static libraries in GNU order. Under CI=true a warning fails it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build-preset.sh gcc-check -j "$(nproc)"
