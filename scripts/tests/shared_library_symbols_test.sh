#!/usr/bin/env bash
# Every symbol a shared library uses is defined by a library it names, as -Wl,--no-undefined
# checks when it is linked. Builds with clang's sanitizers link the libraries without that check
# (only the executable carries the sanitizer runtime), so this asks the dynamic loader instead and
# allows only the runtime's own symbols.
#   shared_library_symbols_test.sh LIBRARY...
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: $0 LIBRARY..." >&2
  exit 2
fi
failed=0
for library in "$@"; do
  report=$(ldd -r "$library" 2>&1) || { echo "$library: $report" >&2; failed=1; continue; }
  undefined=$(sed -n 's/^undefined symbol: \([^[:space:]]*\).*/\1/p' <<<"$report" |
    grep -Ev '^__(asan|ubsan|lsan|sanitizer)_' || true)
  if [ -n "$undefined" ]; then
    echo "$library uses symbols that no library it names defines:" >&2
    sed 's/^/  /' <<<"$undefined" >&2
    failed=1
  else
    echo "$library: every symbol resolved"
  fi
done
exit "$failed"
