#!/usr/bin/env bash
# Builds the whole tree, tests included, with gcc and a GNU linker (preset gcc-check: unoptimised,
# without debugging information, in unity batches): the test command builds with clang and lld, so
# this catches what only gcc refuses or warns about, and links the shared libraries with
# --no-undefined and the static libraries in GNU order. Under CI=true a warning fails it.
#
# It then runs this build's tests, without sanitizers and on the C library's own allocator, so that
# a test that holds only under the sanitizers' allocator fails here. The window, dialog and
# screenshot tests, the whole-program tests and the plug-in's installation and browser tests are
# left out, and not built either: they take two thirds of the suite's time and a third of this
# build's, and reach the same logic through widgets, the program and a browser (the windows and
# the program themselves are built). Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
left_out="window|screenshot|dialog|program|plugin_install|browser"
bash scripts/install-deps.sh
cmake --preset gcc-check -DZEREDIRA_TESTS_LEFT_OUT="$left_out" >/dev/null
bash scripts/build-preset.sh gcc-check -j "$(nproc)"
ctest --preset gcc-check -j "$(( $(nproc) * 2 + 1 ))" -E "$left_out" "$@"
