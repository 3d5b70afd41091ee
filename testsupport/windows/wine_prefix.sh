#!/usr/bin/env bash
# The Wine prefix that a run of the Windows library tests shares: "make" replaces it with a fresh
# one, "remove" ends its programs and deletes it. Wine asks for neither Mono nor Gecko.
# The prefix's server and system programs (services, the desktop) start here, apart from every
# test: started by a test, they would hold its output open, and CTest waits for the end of it.
# A program that crashes ends at once with the exception's code: the prefix names no debugger
# (by default Wine starts winedbg, which holds the program until the test's time-out).
# The prefix's programs get the locale's code page whatever the host's locale, and run as the
# given user, whose profile and temporary folder (C:\users\<user>\Temp) carry the name: a name
# outside the code page finds every path that goes through it. Both are in the file zeredira-env
# in the prefix, which run_under_wine.sh reads.
# usage: wine_prefix.sh make <folder> <locale> <user> | remove <folder>
set -euo pipefail
here=$(dirname "$0")
wine=$here/wine64.sh
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
export WINEPREFIX=$2 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case $1 in
make)
  locale=$3 user=$4
  [[ -d $WINEPREFIX ]] && "$wineserver" -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  bash "$here/wine_locale.sh" "$locale" "$WINEPREFIX.locales" >"$WINEPREFIX/zeredira-env"
  printf 'USER=%s\nLOGNAME=%s\n' "$user" "$user" >>"$WINEPREFIX/zeredira-env"
  mapfile -t locale_env <"$WINEPREFIX/zeredira-env"
  wine=(env "${locale_env[@]}" "$wine")
  "${wine[@]}" wineboot -i >/dev/null 2>&1
  "$wineserver" -w
  [[ -f $WINEPREFIX/system.reg ]] || { echo "wineboot made no prefix in $WINEPREFIX" >&2; exit 1; }
  [[ -d $WINEPREFIX/drive_c/users/$user ]] || { echo "wineboot made no profile for $user" >&2; exit 1; }
  bash "$here/no_crash_debugger.sh" "${wine[@]}"
  "$wineserver" -w
  "$wineserver" -p </dev/null >/dev/null 2>&1
  "${wine[@]}" wineboot </dev/null >/dev/null 2>&1
  ;;
remove)
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$WINEPREFIX.locales"
  ;;
*)
  echo "usage: $0 make <folder> <locale> <user> | remove <folder>" >&2
  exit 2
  ;;
esac
