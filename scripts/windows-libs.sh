#!/usr/bin/env bash
# Builds the desktop program's Windows (x86_64) libraries from Debian's source packages with
# Debian's mingw-w64 toolchain, into a cache outside the checkout:
#   ${ZEREDIRA_WINDOWS_LIBS:-$HOME/.cache/zeredira-windows-libs}/<library>-<version>-<toolchain>/
# Each library folder keeps its source, build and install folders; it is complete once its
# `complete` stamp exists, so an interrupted build resumes where it stopped and a complete one
# returns at once. The versions are named in cmake/windows-libs-versions.txt.
#
# scripts/windows-libs.sh [--cmake-file <file>] [<library>...]
# With no library named, builds them all. --cmake-file writes a CMake file naming each
# library's install prefix (cmake/WindowsLibs.cmake reads it).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
root=${ZEREDIRA_WINDOWS_LIBS:-$HOME/.cache/zeredira-windows-libs}
versions_file=$repo/cmake/windows-libs-versions.txt
jobs=${JOBS:-$(nproc)}
triplet=x86_64-w64-mingw32

cmake_file=
wanted=()
while (($#)); do
  case $1 in
    --cmake-file) cmake_file=$2; shift 2 ;;
    -*) echo "usage: $0 [--cmake-file <file>] [<library>...]" >&2; exit 2 ;;
    *) wanted+=("$1"); shift ;;
  esac
done

# shellcheck source=windows-libs/common.sh
source "$here/windows-libs/common.sh"

declare -A package version
order=()
while read -r name pkg ver; do
  [[ -z $name || $name == \#* ]] && continue
  package[$name]=$pkg
  version[$name]=$ver
  order+=("$name")
done <"$versions_file"
((${#wanted[@]})) || wanted=("${order[@]}")

key=$(toolchain_key)
declare -A prefix
start=$SECONDS
built=0
for name in "${wanted[@]}"; do
  [[ -n ${package[$name]:-} ]] || { echo "unknown library: $name" >&2; exit 2; }
  ensure_library "$name" "${package[$name]}" "${version[$name]}"
  prefix[$name]=$library_prefix
done
if ((built)); then
  elapsed=$((SECONDS - start))
  echo "windows-libs: $built libraries built in $((elapsed / 60))m$((elapsed % 60))s; cache $root"
fi

if [[ -n $cmake_file ]]; then
  mkdir -p "$(dirname "$cmake_file")"
  {
    echo "# Written by scripts/windows-libs.sh: each library's install prefix."
    for name in "${wanted[@]}"; do
      echo "set(ZEREDIRA_WINDOWS_LIB_${name//-/_} \"${prefix[$name]}\")"
    done
  } >"$cmake_file.new"
  mv "$cmake_file.new" "$cmake_file"
fi
