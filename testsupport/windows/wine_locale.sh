#!/usr/bin/env bash
# The environment that gives Wine's programs a code page whatever the host's locale. Wine takes
# the ANSI code page from the name in LC_ALL and reads Unix file names in that locale's charset;
# a name the host lacks gives the code page but no UTF-8 names. A private locale folder gives the
# name the C library's own UTF-8 data (C.utf8), so no system locale has to be installed.
# C.UTF-8 itself gives code page 1252.
# usage: wine_locale.sh <locale, e.g. ru_RU.UTF-8> <folder for the private locale>
# prints: LC_ALL=... and, for another locale than C.UTF-8, LOCPATH=... (one a line)
set -euo pipefail
locale=$1 folder=$2
c_utf8=/usr/lib/locale/C.utf8
if [[ $locale != C.UTF-8 ]]; then
  [[ -d $c_utf8 ]] || { echo "wine_locale.sh: no $c_utf8 (package libc-bin)" >&2; exit 1; }
  mkdir -p "$folder"
  ln -sfn "$c_utf8" "$folder/$locale"
  echo "LOCPATH=$folder"
fi
echo "LC_ALL=$locale"
