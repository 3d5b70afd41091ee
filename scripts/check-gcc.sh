#!/usr/bin/env bash
# Builds the drivers, the plug-in and its native messaging host with gcc and a GNU linker (preset
# gcc-check): the test command builds with clang and lld, so this catches what only gcc refuses,
# and links the shared libraries with --no-undefined and the static libraries in GNU order.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset gcc-check >/dev/null
cmake --build --preset gcc-check -j "$(nproc)"
