#!/usr/bin/env bash
# The environment that gives Wine's programs a code page whatever the host's locale: Wine takes
# the ANSI code page and the charset of Unix file names from LC_ALL, and a locale the host lacks
# gives the code page but no UTF-8 file names. C.UTF-8 (code page 1252) is built into the C
# library; another locale is compiled here from the i18n sources (package locales) into the
# given folder, once, as any user may.
# usage: wine_locale.sh <locale, e.g. ru_RU.UTF-8> <folder for compiled locales>
# prints: LC_ALL=... and, for a compiled locale, LOCPATH=... (one a line)
set -euo pipefail
locale=$1 folder=$2
echo "LC_ALL=$locale"
if [[ $locale == C.UTF-8 ]]; then
  exit 0
fi
if [[ ! -d $folder/$locale ]]; then
  mkdir -p "$folder"
  # localedef warns of things the i18n sources leave out; the locale it writes serves.
  localedef -i "${locale%%.*}" -f "${locale#*.}" "$folder/$locale" >/dev/null 2>&1 ||
    [[ -f $folder/$locale/LC_CTYPE ]] ||
    { echo "wine_locale.sh: cannot compile $locale (package locales installed?)" >&2; exit 1; }
fi
echo "LOCPATH=$folder"
