#!/usr/bin/env bash
# The Wine prefix that a run of the Windows library tests shares: "make" replaces it with a fresh
# one, "remove" ends its programs and deletes it. Wine asks for neither Mono nor Gecko.
# The prefix's server and system programs (services, the desktop) start here, apart from every
# test: started by a test, they would hold its output open, and CTest waits for the end of it.
# A program that crashes ends at once with the exception's code: the prefix names no debugger
# (by default Wine starts winedbg, which holds the program until the test's time-out).
# usage: wine_prefix.sh make|remove <folder>
set -euo pipefail
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
export WINEPREFIX=$2 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The prefix's code pages follow the locale: the same one whatever the host's (run_under_wine.sh).
export LC_ALL=C.UTF-8 LANG=C.UTF-8
case $1 in
make)
  [[ -d $WINEPREFIX ]] && "$wineserver" -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  "$wine" wineboot -i >/dev/null 2>&1
  "$wineserver" -w
  [[ -f $WINEPREFIX/system.reg ]] || { echo "wineboot made no prefix in $WINEPREFIX" >&2; exit 1; }
  bash "$(dirname "$0")/no_crash_debugger.sh" "$wine"
  "$wineserver" -w
  "$wineserver" -p </dev/null >/dev/null 2>&1
  "$wine" wineboot </dev/null >/dev/null 2>&1
  ;;
remove)
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  ;;
*)
  echo "usage: $0 make|remove <folder>" >&2
  exit 2
  ;;
esac
