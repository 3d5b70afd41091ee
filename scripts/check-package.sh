#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian (an error fails the check) and then on a clean
# Debian 12: a minimal root made with debootstrap, the package installed there with
# `apt install ./<package>.deb`, the program started offscreen as an ordinary user through its
# first run to its main window, then `apt purge` and a check that no file of the package is left.
# Needs root (debootstrap, chroot) and Debian's package registry; takes some minutes (the first
# time also the optimised build and the base system).
#
#   sudo scripts/check-package.sh [--fresh-root]
#
# --fresh-root  make the base system again instead of using the copy kept in
#               build/package-check/bookworm-minbase.tar from an earlier run
#
# Under sudo the package is built as the calling user, and everything the check leaves in the
# build tree belongs to that user: the base system's archive (kept on purpose, it spares the next
# run the download), the logs and the list of the package's files. The unpacked root is removed
# when the check ends, whether it passed or not.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
work="$source_dir/build/package-check"
base_archive="$work/bookworm-minbase.tar"
root="$work/root"
mirror=http://deb.debian.org/debian

case "${1:-}" in
  --fresh-root) rm -f "$base_archive" ;;
  "") ;;
  *) echo "unknown argument: $1 (see the head of $0)" >&2; exit 2 ;;
esac
if [ "$(id -u)" -ne 0 ]; then
  echo "check-package.sh needs root (debootstrap and chroot)" >&2
  exit 1
fi

# The calling user, who owns the source and build trees.
owner_uid=${SUDO_UID:-0}
owner_gid=${SUDO_GID:-0}
owner_home=$(getent passwd "$owner_uid" | cut -d: -f6)
as_owner() {
  if [ "$owner_uid" -eq 0 ]; then
    "$@"
  else
    setpriv --reuid="$owner_uid" --regid="$owner_gid" --init-groups -- env HOME="$owner_home" "$@"
  fi
}

seconds() { date +%s.%N; }
elapsed() { awk -v from="$1" -v to="$(seconds)" 'BEGIN { printf "%.1f", to - from }'; }
step() { echo "== $*"; }

bash scripts/install-deps.sh
# Only this script needs debootstrap and lintian.
for tool in debootstrap lintian; do
  if ! command -v "$tool" >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$tool" >/dev/null
  fi
done

step "building the package"
began=$(seconds)
as_owner cmake --preset run >/dev/null
as_owner cmake --build --preset run -j "$(nproc)"
# The test UI script plugin, which answers the program's windows in the first run below; it is
# copied into the root for that run only and is no file of the package.
as_owner cmake --build --preset run --target zeredira_uiscript >/dev/null
rm -rf build/run/package
(cd build/run && as_owner cpack --config CPackConfig.cmake -B package >/dev/null)
package=$(ls build/run/package/*.deb)
package_name=$(dpkg-deb -f "$package" Package)
echo "package: $(basename "$package"), $(stat -c %s "$package") bytes, built in $(elapsed "$began") s"
echo "Depends: $(dpkg-deb -f "$package" Depends)"
# As dpkg counts it: each file's size in KiB rounded up, one KiB for each folder and link.
installed_size=$(dpkg-deb -f "$package" Installed-Size)
files_size=$(dpkg-deb -c "$package" | awk '$6 != "./" { kib += ($1 ~ /^-/) ? int(($3 + 1023) / 1024) : 1 }
  END { print kib }')
echo "Installed-Size: $installed_size KiB; the files take $files_size KiB"
if [ "$installed_size" -ne "$files_size" ]; then
  echo "Installed-Size differs from the files' size" >&2
  exit 1
fi

step "lintian"
# Warnings and notes are shown; an error fails the check.
as_owner lintian --fail-on error --display-info "$package"
echo "lintian: no errors"

mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -l "${mounted[i]}" 2>/dev/null || true
  done
  # Mounts are gone first, so the removal never leaves the root's own file system.
  if ! grep -q " $root/" /proc/mounts; then
    rm -rf --one-file-system "$root"
  fi
  if [ -d "$work" ]; then chown -R "$owner_uid:$owner_gid" "$work"; fi
}
trap cleanup EXIT

step "making a clean Debian 12 root"
began=$(seconds)
mkdir -p "$work"
if [ ! -f "$base_archive" ]; then
  rm -rf --one-file-system "$work/base"
  debootstrap --variant=minbase bookworm "$work/base" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -20 "$work/debootstrap.log"; exit 1; }
  tar -C "$work/base" -cf "$base_archive" .
  rm -rf --one-file-system "$work/base"
fi
# A run that was killed may have left its mounts: they go first, and the removal never leaves the
# root's own file system.
for fs in dev/pts dev sys proc; do
  if mountpoint -q "$root/$fs" 2>/dev/null; then umount -l "$root/$fs"; fi
done
rm -rf --one-file-system "$root"
mkdir -p "$root"
tar -C "$root" -xf "$base_archive"
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
EOF
cp /etc/resolv.conf "$root/etc/resolv.conf"
# sysfs too: the serial driver lists the computer's ports there.
for fs in proc sys dev dev/pts; do
  mkdir -p "$root/$fs"
  case "$fs" in
    proc) mount -t proc proc "$root/proc" ;;
    *) mount --bind "/$fs" "$root/$fs" ;;
  esac
  mounted+=("$root/$fs")
done
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }
in_root apt-get update -qq
# Only to check the desktop entry; installed before the package so it is not one of its files.
in_root apt-get install -y -qq --no-install-recommends desktop-file-utils >/dev/null
in_root useradd --create-home tester
echo "root ready in $(elapsed "$began") s"

step "apt install ./$(basename "$package")"
began=$(seconds)
cp "$package" "$root/tmp/"
# Without recommended packages: what the package depends on must be enough.
in_root apt-get install -y -q --no-install-recommends "/tmp/$(basename "$package")" >"$work/apt-install.log" 2>&1 ||
  { tail -30 "$work/apt-install.log"; exit 1; }
echo "installed in $(elapsed "$began") s, $(grep -c '^Setting up' "$work/apt-install.log") packages set up"
in_root dpkg -L "$package_name" >"$work/package-files.txt"
echo "files of the package: $(wc -l <"$work/package-files.txt") paths"
in_root desktop-file-validate /usr/share/applications/havelmoor-zeredira.desktop
echo "desktop entry valid"

step "first run of the installed program as an ordinary user (offscreen)"
began=$(seconds)
errors="$root/tmp/program-errors.txt"
mkdir -p "$root/tmp/ui-script/generic"
cp build/run/testsupport/plugins/generic/*.so "$root/tmp/ui-script/generic/"
chroot --userspec=tester:tester "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/home/tester LANG=C.UTF-8 \
  QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH=/tmp/ui-script QT_QPA_GENERIC_PLUGINS=zeredirauiscript \
  ZEREDIRA_UI_SCRIPT_BOXES=answer ZEREDIRA_UI_SCRIPT_LOGIN=cancel \
  havelmoor-zeredira 2>"$errors" &
program=$!
for _ in $(seq 600); do
  grep -q '^Main window:' "$errors" && break
  kill -0 "$program" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q '^Main window:' "$errors"; then
  kill -KILL "$program" 2>/dev/null || true
  echo "the program did not reach its main window:" >&2
  cat "$errors" >&2
  exit 1
fi
echo "main window after $(elapsed "$began") s"
kill -TERM "$program"
status=0
wait "$program" || status=$?
sed 's/^/  program: /' "$errors"
if [ "$status" -ne 0 ]; then
  echo "the program ended with status $status" >&2
  exit 1
fi
test -f "$root/home/tester/.local/share/havelmoor-zeredira/Data/havelmoor.ib"
echo "ended with status 0; state folder made: $(cd "$root/home/tester/.local/share/havelmoor-zeredira" &&
  find . -mindepth 1 | sort | tr '\n' ' ')"

step "apt purge $package_name"
in_root apt-get purge -y -q "$package_name" >"$work/apt-purge.log" 2>&1 ||
  { tail -30 "$work/apt-purge.log"; exit 1; }
left=0
while IFS= read -r path; do
  [ -e "$root$path" ] || [ -L "$root$path" ] || continue
  # Folders shared with other packages stay, as they should.
  if [ -d "$root$path" ] && [ ! -L "$root$path" ] && in_root dpkg -S "$path" >/dev/null 2>&1; then
    continue
  fi
  if [ -d "$root$path" ] && [ ! -L "$root$path" ] && [ -n "$(ls -A "$root$path")" ]; then
    continue
  fi
  echo "left behind: $path" >&2
  left=$((left + 1))
done <"$work/package-files.txt"
if [ "$left" -ne 0 ]; then
  echo "$left paths of the package are left after the purge" >&2
  exit 1
fi
echo "purged: none of the $(wc -l <"$work/package-files.txt") paths of the package is left"
echo "package check passed"
