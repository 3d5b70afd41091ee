#!/usr/bin/env bash
# Installs what the program needs and is missing (nothing the tests alone need, so no Node
# registry), builds the desktop program and starts it from its build tree. The program prepares its
# state folder itself on its first run (installation manifest, data folder, options database).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh program
# An optimised tree of its own with the program and its drivers only: no tests.
cmake --preset run >/dev/null
cmake --build --preset run -j "$(nproc)"

exec "$PWD/build/run/bin/uploader" "$@"
