#!/usr/bin/env bash
# Installs the browser plug-in's native messaging host, its plug-in library and driver, and the
# browser extension for the current user, and registers the host with Chromium and Firefox; or,
# with --uninstall, removes exactly what the install added. A registration naming another host
# stays; one this install took over from an install still in place names that one again.
#
#   scripts/install-browser-host.sh [--prefix DIR] [--build-dir DIR] [--no-build]
#   scripts/install-browser-host.sh --uninstall [--prefix DIR]
#
# --prefix     where the files go (default ~/.local): DIR/lib/havelmoor-plugin holds the host,
#              DIR/share/havelmoor-plugin the extension and the record of what was installed
# --build-dir  the build tree to install from (default build/default, configured and built first
#              unless --no-build is given)
# The host manifests go to ${XDG_CONFIG_HOME:-~/.config}/chromium/NativeMessagingHosts and
# ~/.mozilla/native-messaging-hosts; they and the record name the prefix's folder, links resolved.
# An install over a previous one replaces it only once every new file is ready beside its place; a
# failure or an interrupt before that leaves the previous install (or nothing) as it was, and no
# file of the run, and names the step. An uninstall removes the install whole, or (failed or
# interrupted) nothing.
# Exit status: 0 installed or uninstalled (also when interrupted after that was complete);
# 1 failed, what was there before is as it was; 2 wrong arguments; 3 failed, and what was there
# before could not be put back whole (the message names what); 130 or 143 interrupted by SIGINT
# or SIGTERM, what was there before is as it was.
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
    -h|--help) sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1 (see --help)" >&2; exit 2 ;;
  esac
done

if ! command -v jq >/dev/null; then
  echo "jq is missing: it reads the browsers' host manifests (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

# The folder itself: an install made through a link is still found once the link is gone.
prefix=$(realpath -m -- "$prefix")
host_name=com.havelmoor.zeredira_plugin
share_dir="$prefix/share/havelmoor-plugin"
record="$share_dir/installed-files"
chromium_hosts="${XDG_CONFIG_HOME:-$HOME/.config}/chromium/NativeMessagingHosts"
firefox_hosts="$HOME/.mozilla/native-messaging-hosts"
host_relative=lib/havelmoor-plugin/havelmoor-plugin-host
own_host="$prefix/$host_relative"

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

# The host a registration names (its "path", read as the browsers read it: as JSON), or nothing
# when the file is missing, is not one JSON object or names no absolute path.
registered_host() {
  jq -s -j 'if length == 1 and (.[0] | type) == "object" then .[0].path else empty end | strings
    | select(startswith("/") and (explode | all(. != 0)))' -- "$1" 2>/dev/null || true
}

# Whether two paths name the same file: the same device and inode, or, when neither is there,
# the same path once links, "." and ".." are resolved.
same_file() {
  if [ -e "$1" ] || [ -e "$2" ]; then
    [ "$1" -ef "$2" ]
  else
    [ "$(realpath -m -- "$1")" = "$(realpath -m -- "$2")" ]
  fi
}

# Whether a registration names this install's host.
names_own_host() {
  local host
  host=$(registered_host "$1")
  [ -n "$host" ] && same_file "$host" "$own_host"
}

# Whether the folder $1, written with links, "." and ".." resolved, is the folder $2 or lies in it,
# whatever $2 is called.
resolved_within() {
  local folder=$1
  until [ "$folder" -ef "$2" ]; do
    if [ -z "$folder" ]; then
      return 1
    fi
    folder=${folder%/*}
  done
}

# Whether the file at $1 lies in the folder $2, whatever either is called.
is_inside() {
  resolved_within "$(realpath -m -- "${1%/*}")" "$2"
}

# Whether a recorded path is one of the browsers' registrations.
is_registration() {
  case "$1" in
    */"$host_name.json") ! is_inside "$1" "$share_dir" ;;
    *) return 1 ;;
  esac
}

# The browser whose registration is at $1.
browser_of() {
  case "$1" in
    */NativeMessagingHosts/*) echo chromium ;;
    *) echo firefox ;;
  esac
}

# The record keeps, for each browser whose registration this install took over from an install
# with another prefix, that install's own copy of its registration ("r BROWSER COPY").
replaced_registration() {
  sed -n "s/^r $1 //p" "$record"
}

# The install a registration stands for once this one is gone: the copy of the install this one
# took the registration over from, while that install is still in place (its host is there, and
# is not this one's); else nothing.
registration_to_restore() {
  local copy host
  copy=$(replaced_registration "$(browser_of "$1")")
  host=$(registered_host "$copy")
  if [ -x "$host" ] && ! same_file "$host" "$own_host"; then
    echo "$copy"
  fi
}

# An install stages every new file first, puts each one beside its place under a temporary name,
# keeps a link to each file it will replace, and only then renames the new files into place; the
# record goes last. Until that last rename a failure or an interrupt puts everything back as it
# was (the previous install whole, or nothing); after it, only leftovers are removed and the new
# install stands. The exit status says which.
readonly not_restored_status=3
stage=""
doing=""
# none, placing (temporary copies), replacing (renames into place), installed; for an uninstall
# removing (moves aside), uninstalled
phase=none
removal_list="" # what an uninstall removes
targets=()
target_folders=() # the folder of each target, resolved
made_folders=()
old_files=()
old_folders=()
new_folders=()
suffix=".havelmoor-install.$$"

# Whether a path of the previous record is one of the new install's files: the same name in the
# same folder, however the prefix was written then and now.
is_target() {
  local path=$1 target
  for target in "${targets[@]}"; do
    if [ "${target##*/}" = "${path##*/}" ] && [ "${target%/*}" -ef "${path%/*}" ]; then
      return 0
    fi
  done
  return 1
}

# Whether a folder holds one of the new install's files, at any depth.
holds_target() {
  local folder=$1 target_folder
  for target_folder in "${target_folders[@]}"; do
    if resolved_within "$target_folder" "$folder"; then
      return 0
    fi
  done
  return 1
}

# Removes the folders given that are empty, deepest first.
remove_empty_folders() {
  local folder existing=()
  for folder in "$@"; do
    if [ -d "$folder" ]; then
      existing+=("$folder")
    fi
  done
  if [ "${#existing[@]}" -gt 0 ]; then
    printf '%s\0' "${existing[@]}" | LC_ALL=C sort -rz | xargs -0 rmdir --ignore-fail-on-non-empty -- || true
  fi
}

# Puts back what was there before this run; false when something could not be put back.
put_back() {
  local target previous ok=0 remove=()
  for target in "${targets[@]}"; do
    previous=$target$suffix.previous
    remove+=("$target$suffix")
    if [ "$phase" != replacing ] || [ "$target" -ef "$previous" ]; then
      remove+=("$previous")
    elif [ -e "$previous" ] || [ -L "$previous" ]; then
      if ! mv -f -T -- "$previous" "$target"; then
        echo "could not put back $target (the previous file is $previous)" >&2
        ok=1
      fi
    else
      remove+=("$target")
    fi
  done
  rm -f -- "${remove[@]}" || ok=1
  remove_empty_folders "${made_folders[@]}"
  return "$ok"
}

# After the record is in place: the previous files the new install no longer has, the links kept
# to the replaced ones and the previous install's folders it no longer uses go.
remove_leftovers() {
  local target path remove=() unused=()
  for target in "${targets[@]}"; do
    remove+=("$target$suffix.previous")
  done
  for path in "${old_files[@]}"; do
    is_target "$path" || remove+=("$path")
  done
  rm -f -- "${remove[@]}"
  for path in "${old_folders[@]}"; do
    holds_target "$path" || unused+=("$path")
  done
  remove_empty_folders "${unused[@]}"
}

# What ended a run with the status given, for its message.
outcome_of() {
  case "$1" in
    130) echo "$action interrupted (SIGINT)" ;;
    143) echo "$action interrupted (SIGTERM)" ;;
    *) echo "$action failed" ;;
  esac
}

# Runs the function given when the script ends, also by SIGINT or SIGTERM.
on_exit() {
  # shellcheck disable=SC2064 # the function's name, given now
  trap "$1" EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

finish() {
  local status=$? outcome
  trap - EXIT
  trap '' INT TERM
  set +e
  outcome=$(outcome_of "$status")
  if [ "$phase" = installed ]; then
    remove_leftovers
    if [ "$status" -ne 0 ]; then
      echo "$outcome after the install was complete; the new install stands" >&2
      status=0
    fi
  elif [ "$status" -ne 0 ] && [ "$phase" != none ]; then
    if put_back; then
      echo "$outcome while $doing; $kept" >&2
    else
      echo "$outcome while $doing, and the previous install could not be put back whole" >&2
      status=$not_restored_status
    fi
  elif [ "$status" -ne 0 ] && [ -n "$doing" ]; then
    echo "$outcome while $doing; $kept" >&2
  fi
  if [ -n "$stage" ]; then
    rm -rf -- "$stage"
  fi
  exit "$status"
}

# Each registration the record lists names this install's host (it is removed, or the install it
# replaced registered again) or another's (it stays); other recorded paths are removed. Every file
# that goes is first moved aside, beside its place under a temporary name, and each registration
# given back put in place; only then are the files moved aside deleted. A failure or an interrupt
# before that moves everything back: the install is as it was.
moved_aside=() # the paths moved aside, or about to be
given_back=()  # the registrations given back to another install, or about to be

uninstall() {
  if [ ! -f "$record" ]; then
    echo "nothing to uninstall: no record at $record" >&2
    return 1
  fi
  local kind path host copy restore=() messages=()
  on_exit finish_uninstall
  doing="listing what to remove"
  removal_list=$(mktemp)
  while IFS=' ' read -r kind path; do
    if [ "$kind" != f ] || [ ! -e "$path" ] || ! is_registration "$path"; then
      [ "$kind" = r ] || echo "$kind $path"
      continue
    fi
    if ! names_own_host "$path"; then
      host=$(registered_host "$path")
      echo "kept $path: it registers ${host:-no host}, not this install's $own_host" >&2
      continue
    fi
    echo "f $path"
    copy=$(registration_to_restore "$path")
    if [ -n "$copy" ]; then
      restore+=("$copy" "$path")
      messages+=("registered again the install whose registration this one had replaced: $path names $(registered_host "$copy")")
    elif ! cmp -s -- "$path" "$share_dir/native-messaging-hosts/$(browser_of "$path")/$host_name.json"; then
      messages+=("removed $path though it was changed since the install: it registers this install's host")
    fi
  done <"$record" >"$removal_list"

  phase=removing
  while IFS=' ' read -r kind path; do
    if [ "$kind" = f ] && { [ -e "$path" ] || [ -L "$path" ]; }; then
      doing="removing $path"
      moved_aside+=("$path")
      mv -T -- "$path" "$path$suffix"
    fi
  done <"$removal_list"
  set -- "${restore[@]}"
  while [ $# -gt 0 ]; do
    doing="registering again the install at $2"
    given_back+=("$2")
    cp -- "$1" "$2$suffix.new"
    mv -T -- "$2$suffix.new" "$2"
    shift 2
  done
  phase=uninstalled
  if [ "${#messages[@]}" -gt 0 ]; then
    printf '%s\n' "${messages[@]}" >&2
  fi
  remove_moved_aside
  echo "uninstalled from $prefix"
}

# Deletes the files moved aside, then the recorded folders that are empty by then.
remove_moved_aside() {
  local path
  for path in "${moved_aside[@]}"; do
    echo "f $path$suffix"
  done >"$removal_list.aside"
  sed -n '/^d /p' "$removal_list" >>"$removal_list.aside"
  remove_recorded "$removal_list.aside"
}

# Puts back what a failed or interrupted uninstall moved; false when something could not be put
# back.
put_back_moved() {
  local path ok=0
  for path in "${given_back[@]}"; do
    rm -f -- "$path" "$path$suffix.new" || ok=1
  done
  for path in "${moved_aside[@]}"; do
    if [ -e "$path$suffix" ] || [ -L "$path$suffix" ]; then
      if ! mv -T -- "$path$suffix" "$path"; then
        echo "could not put back $path (it is $path$suffix)" >&2
        ok=1
      fi
    fi
  done
  return "$ok"
}

finish_uninstall() {
  local status=$? outcome
  trap - EXIT
  trap '' INT TERM
  set +e
  outcome=$(outcome_of "$status")
  if [ "$phase" = uninstalled ]; then
    if [ "$status" -ne 0 ]; then
      remove_moved_aside
      echo "$outcome after the uninstall was complete; the install is removed" >&2
      status=0
    fi
  elif [ "$status" -ne 0 ]; then
    if put_back_moved; then
      echo "$outcome while $doing; the install is as it was" >&2
    else
      echo "$outcome while $doing, and the install could not be put back whole" >&2
      status=$not_restored_status
    fi
  fi
  if [ -n "$removal_list" ]; then
    rm -f -- "$removal_list" "$removal_list.aside"
  fi
  exit "$status"
}

# Makes a folder and every missing parent, noting each one before it is made.
make_folder() {
  local folder=$1 parent missing=()
  while [ ! -d "$folder" ]; do
    missing=("$folder" "${missing[@]}")
    parent=${folder%/*}
    folder=${parent:-/}
  done
  for folder in "${missing[@]}"; do
    doing="making the folder $folder"
    made_folders+=("$folder")
    mkdir -- "$folder"
  done
}

# The record of the new install: its files, and the folders that it or the previous install made
# and that still hold its files, parents first.
write_record() {
  local folder file browser
  for folder in "${old_folders[@]}"; do
    if holds_target "$folder"; then
      new_folders+=("$folder")
    fi
  done
  new_folders+=("${made_folders[@]}")
  {
    printf '%s\n' "${new_folders[@]}" | LC_ALL=C sort -u | sed -n 's/^./d &/p'
    for file in "${targets[@]}"; do
      echo "f $file"
    done
    for browser in chromium firefox; do
      replaced_by_this_install "$browser"
    done
  } >"$stage/record"
}

# The record line naming the copy of the install whose registration for the browser this install
# takes over, so that uninstalling this one registers that one again; a re-install keeps the line
# of the install it replaced before.
replaced_by_this_install() {
  local browser=$1 registration host other
  registration="$chromium_hosts/$host_name.json"
  [ "$browser" = chromium ] || registration="$firefox_hosts/$host_name.json"
  [ -f "$registration" ] || return 0
  if names_own_host "$registration"; then
    [ ! -f "$record" ] || sed -n "/^r $browser /p" "$record"
    return 0
  fi
  host=$(registered_host "$registration")
  case "$host" in
    */"$host_relative") other=${host%/"$host_relative"} ;;
    *) return 0 ;;
  esac
  if [ -f "$other/share/havelmoor-plugin/installed-files" ] &&
    [ -f "$other/share/havelmoor-plugin/native-messaging-hosts/$browser/$host_name.json" ]; then
    echo "r $browser $other/share/havelmoor-plugin/native-messaging-hosts/$browser/$host_name.json"
  fi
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
  kept="nothing is installed"
  if [ -f "$record" ]; then
    kept="the previous install is as it was"
    mapfile -t old_files < <(sed -n 's/^f //p' "$record")
    mapfile -t old_folders < <(sed -n 's/^d //p' "$record")
  fi
  doing="making the staging folder"
  on_exit finish
  stage=$(mktemp -d)
  doing="staging the files (cmake --install)"
  DESTDIR="$stage/root" cmake --install "$build_dir" --component browser_plugin --prefix "$prefix" >/dev/null
  local staged="$stage/root$prefix" file i
  local sources=()
  while IFS= read -r file; do
    sources+=("$staged/$file")
    targets+=("$prefix/$file")
  done < <(cd "$staged" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort)
  sources+=("$staged/share/havelmoor-plugin/native-messaging-hosts/chromium/$host_name.json"
    "$staged/share/havelmoor-plugin/native-messaging-hosts/firefox/$host_name.json" "$stage/record")
  targets+=("$chromium_hosts/$host_name.json" "$firefox_hosts/$host_name.json" "$record")
  mapfile -d '' -t target_folders < <(realpath -m -z -- "${targets[@]%/*}")

  phase=placing
  for file in "${targets[@]}"; do
    make_folder "${file%/*}"
  done
  doing="writing the record"
  write_record
  for i in "${!targets[@]}"; do
    doing="copying ${targets[i]}"
    cp -P -- "${sources[i]}" "${targets[i]}$suffix"
  done
  for file in "${targets[@]}"; do
    if [ -e "$file" ] || [ -L "$file" ]; then
      doing="keeping the previous $file"
      ln -P -- "$file" "$file$suffix.previous"
    fi
  done

  phase=replacing
  for file in "${targets[@]}"; do
    doing="putting $file in place"
    mv -f -T -- "$file$suffix" "$file"
  done
  phase=installed
  doing="removing what the previous install had and this one has not"
  remove_leftovers

  echo "installed into $prefix; host registered for Chromium ($chromium_hosts)"
  echo "and Firefox ($firefox_hosts)."
  echo "Load the extension: chrome://extensions (developer mode), \"Load unpacked\","
  echo "  $share_dir/extension"
  echo "Firefox: about:debugging, \"Load Temporary Add-on\", $share_dir/extension/manifest.json"
}

"$action"
