#!/usr/bin/env bash
# Installs what is missing, builds the desktop program, prepares its installation on first use
# (installation manifest, data folder, options database) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# An optimised tree of its own with the program, its drivers and the options tool only: no tests.
cmake --preset run >/dev/null
cmake --build --preset run -j "$(nproc)"

bin="$PWD/build/run/bin"
state_root="${ZEREDIRA_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/havelmoor-zeredira}"
manifest="${ZEREDIRA_MANIFEST:-$state_root/install.ini}"
database="$state_root/Data/havelmoor.ib"

if [ ! -f "$manifest" ]; then
  version=$(sed -n 's/^project(Zeredira VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  mkdir -p "$(dirname "$manifest")"
  printf '[General]\nInstallDirectory=%s\nVersion=%s\n' "$bin" "$version" >"$manifest"
  echo "Installation manifest written: $manifest"
fi
if [ ! -f "$database" ]; then
  "$bin/zeredira-create-options-db" "$database"
  echo "Options database created: $database"
fi

exec "$bin/uploader" "$@"
