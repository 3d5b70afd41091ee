#!/bin/bash
# Makes the Windows program's icon, uploader/windows/havelmoor-zeredira.ico, from the program's
# picture, packaging/havelmoor-zeredira.svg, in the sizes Windows shows (rsvg-convert from
# librsvg2-bin, icotool from icoutils). Run it after the picture changes and commit the result.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pictures=()
for size in 16 20 24 32 40 48 64 256; do
  rsvg-convert -w "$size" -h "$size" -o "$work/$size.png" packaging/havelmoor-zeredira.svg
  pictures+=("$work/$size.png")
done
# The large picture stays PNG-compressed, as Windows keeps it.
icotool -c -o uploader/windows/havelmoor-zeredira.ico --raw="$work/256.png" "${pictures[@]:0:7}"
