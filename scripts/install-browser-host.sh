#!/usr/bin/env bash
# Installs the browser plug-in's native messaging host, its plug-in library and driver, and the
# browser extension for the current user, and registers the host with Chromium and Firefox; or,
# with --uninstall, removes exactly what the install added.
#
#   scripts/install-browser-host.sh [--prefix DIR] [--build-dir DIR] [--no-build]
#   scripts/install-browser-host.sh --uninstall [--prefix DIR]
#
# --prefix     where the files go (default ~/.local): DIR/lib/havelmoor-plugin holds the host,
#              DIR/share/havelmoor-plugin the extension and the record of what was installed
# --build-dir  the build tree to install from (default build/default, configured and built first
#              unless --no-build is given)
# The host manifests go to ${XDG_CONFIG_HOME:-~/.config}/chromium/NativeMessagingHosts and
# ~/.mozilla/native-messaging-hosts.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
prefix="$HOME/.local"
build_dir="$source_dir/build/default"
build=yes
action=install

while [ $# -gt 0 ]; do
  case "$1" in
    --prefix) prefix=${2:?--prefix needs a folder}; shift 2 ;;
    --build-dir) build_dir=${2:?--build-dir needs a folder}; shift 2 ;;
    --no-build) build=no; shift ;;
    --uninstall) action=uninstall; shift ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1 (see --help)" >&2; exit 2 ;;
  esac
done

case "$prefix" in
  /*) ;;
  *) prefix="$PWD/$prefix" ;;
esac
prefix=${prefix%/}
host_name=com.havelmoor.zeredira_plugin
share_dir="$prefix/share/havelmoor-plugin"
record="$share_dir/installed-files"
chromium_hosts="${XDG_CONFIG_HOME:-$HOME/.config}/chromium/NativeMessagingHosts"
firefox_hosts="$HOME/.mozilla/native-messaging-hosts"

# Removes the files a record lists, then the folders it lists that are empty by then, last made
# first; a folder someone has put other files into stays.
remove_recorded() {
  local list=$1 kind path folders
  while IFS=' ' read -r kind path; do
    if [ "$kind" = f ]; then
      rm -f -- "$path"
    fi
  done <"$list"
  folders=$(sed -n 's/^d //p' "$list")
  printf '%s\n' "$folders" | tac | while IFS= read -r path; do
    if [ -n "$path" ] && [ -d "$path" ] && ! rmdir -- "$path" 2>/dev/null; then
      echo "kept $path: it holds files the install did not add" >&2
    fi
  done
}

uninstall() {
  if [ ! -f "$record" ]; then
    echo "nothing to uninstall: no record at $record" >&2
    return 1
  fi
  local list
  list=$(mktemp)
  cp -- "$record" "$list"
  remove_recorded "$list"
  rm -f -- "$list"
  echo "uninstalled from $prefix"
}

# A run that fails part-way takes back what it made (as far as it got) and says so; the staging
# folder goes either way.
stage=""
pending_record=""
doing=""
finish() {
  local status=$?
  trap - EXIT
  if [ "$status" -ne 0 ] && [ -n "$pending_record" ] && [ -f "$pending_record" ]; then
    remove_recorded "$pending_record"
    echo "install failed while $doing; removed what it had made, nothing is installed" >&2
  fi
  if [ -n "$stage" ]; then
    rm -rf -- "$stage"
  fi
  exit "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Makes a folder and every missing parent, noting each one made in the record.
make_folder() {
  local folder=$1 missing=()
  while [ ! -d "$folder" ]; do
    missing=("$folder" "${missing[@]}")
    folder=$(dirname "$folder")
  done
  for folder in "${missing[@]}"; do
    doing="making the folder $folder"
    mkdir -- "$folder"
    echo "d $folder" >>"$pending_record"
  done
}

place() {
  local from=$1 to=$2
  make_folder "$(dirname "$to")"
  doing="copying $to"
  # Noted first, so that a copy that fails half-way is taken back too.
  echo "f $to" >>"$pending_record"
  cp -P -- "$from" "$to"
}

install() {
  if [ "$build" = yes ]; then
    if [ ! -f "$build_dir/CMakeCache.txt" ]; then
      cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
    fi
    cmake --build "$build_dir" --target havelmoor_plugin_host
  fi
  if [ ! -x "$build_dir/lib/havelmoor-plugin-host" ]; then
    echo "no built host in $build_dir (build the target havelmoor_plugin_host first)" >&2
    return 1
  fi
  # A second install replaces the first, so that the record stays exact.
  if [ -f "$record" ]; then
    uninstall >/dev/null
  fi

  stage=$(mktemp -d)
  pending_record="$stage/record"
  : >"$pending_record"
  doing="staging the files (cmake --install)"
  DESTDIR="$stage/root" cmake --install "$build_dir" --component browser_plugin --prefix "$prefix" >/dev/null
  local staged="$stage/root$prefix" file
  while IFS= read -r file; do
    place "$staged/$file" "$prefix/$file"
  done < <(cd "$staged" && find . \( -type f -o -type l \) -printf '%P\n' | sort)
  place "$staged/share/havelmoor-plugin/native-messaging-hosts/chromium/$host_name.json" \
    "$chromium_hosts/$host_name.json"
  place "$staged/share/havelmoor-plugin/native-messaging-hosts/firefox/$host_name.json" \
    "$firefox_hosts/$host_name.json"
  doing="writing the record $record"
  echo "f $record" >>"$pending_record"
  cp -- "$pending_record" "$record"
  pending_record=""

  echo "installed into $prefix; host registered for Chromium ($chromium_hosts)"
  echo "and Firefox ($firefox_hosts)."
  echo "Load the extension: chrome://extensions (developer mode), \"Load unpacked\","
  echo "  $share_dir/extension"
  echo "Firefox: about:debugging, \"Load Temporary Add-on\", $share_dir/extension/manifest.json"
}

"$action"
