#!/usr/bin/env bash
# Runs a Windows test program under wine64 in the given Wine prefix, which must exist (the test
# run makes it first, with its locale: wine_prefix.sh), finding its DLLs in the given folders
# (Unix paths, colon-separated).
# usage: run_under_wine.sh <prefix> <DLL folders> <program.exe> [arguments...]
set -euo pipefail
prefix=$1 dll_dirs=$2
shift 2
if [[ ! -f $prefix/system.reg ]]; then
  echo "no Wine prefix at $prefix: the fixture test wine_prefix_make makes it" >&2
  exit 1
fi
wine_path=""
IFS=: read -ra dirs <<<"$dll_dirs"
for dir in "${dirs[@]}"; do
  wine_path+="${wine_path:+;}Z:${dir//\//\\}"
done
# The prefix's locale, and so its code page, never the host's.
mapfile -t locale_env <"$prefix/zeredira-env"
export WINEPREFIX=$prefix WINEPATH=$wine_path WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=${WINEDEBUG:--all}
# The cache's openssl.exe, which makes the test certificates, has no configuration file of its
# own; an empty one serves it, and leaves the tests' TLS as on a machine without one.
export OPENSSL_CONF=/dev/null
exec env "${locale_env[@]}" "$(dirname "$0")/wine64.sh" "$@"
