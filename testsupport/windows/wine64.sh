#!/usr/bin/env bash
# wine64 with the kernel's address randomization off for it and for every program it starts.
# Wine's loader is linked at a fixed address (0x7d000000), and since Linux 6.9 the heap of such a
# program begins anywhere in the gigabyte above it. Debian's Wine has no preloader to reserve its
# fixed areas before the heap is placed, so about once in eight thousand starts the heap covers the
# page of the shared user data (0x7ffe0000) and the program never starts ("failed to map the shared
# user data", exit code 1 or 53). Unrandomized, the heap begins right after the loader.
# Where the system refuses that personality (a container's filter) wine64 runs as it is.
# usage: wine64.sh <wine64 arguments...>
set -euo pipefail
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
arch=$(uname -m)
if setarch "$arch" --addr-no-randomize true 2>/dev/null; then
  exec setarch "$arch" --addr-no-randomize "$wine" "$@"
fi
exec "$wine" "$@"
