#!/usr/bin/env bash
# Installs the Debian packages the build needs, and with them what the tests need.
#   scripts/install-deps.sh [program|everything]
# program: what building and running the desktop program needs (run.sh), nothing more.
# everything (the default): also the tests, benchmarks, fuzz targets and the Windows libraries,
# and the browser test's Node packages from their checked-in lock file (so that no test needs a
# package registry; this step alone needs the Node registry, once).
# Idempotent: what is already present is left alone, and with everything there it returns at once.
# A failed step is named with the packages it could not install and what to do next.
set -euo pipefail
cd "$(dirname "$0")/.."

scope=${1:-everything}
case "$scope" in
  program | everything) ;;
  *) echo "usage: $0 [program|everything]" >&2; exit 2 ;;
esac

program_packages=(
  # toolchain: the run preset compiles with clang; gold (binutils) links
  build-essential cmake ninja-build pkg-config clang
  # windows (Qt 6 Widgets)
  qt6-base-dev qt6-base-dev-tools libqt6widgets6 libgl-dev
  # Qt's own texts (file dialog, standard buttons) in Finnish and Swedish
  qt6-translations-l10n
  # options database: Firebird 3 embedded
  firebird3.0-server-core firebird3.0-utils libfbclient2 firebird-dev
  # SOAP
  gsoap libgsoap-dev
  # files
  libxerces-c-dev libminizip-dev zlib1g-dev
  # compression of uploaded measurement series
  libdeflate-dev
  # TLS, download, secrets
  libssl-dev openssl ca-certificates libcurl4-openssl-dev qtkeychain-qt6-dev libsecret-1-dev
  # text and regex
  libboost-regex-dev libboost-dev libutfcpp-dev
  # USB
  libusb-1.0-0-dev
  # JSON of the browser plug-in's native messaging host, which the same tree configures, and of the
  # host manifests its install script reads
  nlohmann-json3-dev jq
)
test_packages=(
  git
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # the Windows options store (SQLite), tested on Linux beside Firebird
  libsqlite3-dev
  # sanitizer builds and fuzz targets: libFuzzer and the sanitizer runtimes, clang's linker,
  # llvm-symbolizer for reports
  libclang-rt-14-dev llvm lld
  # independent SOAP peer of the web-service interoperability test (run as /usr/bin/python3)
  python3-zeep
  # HW2 recorders on an emulated USB bus that the real libusb finds (the preload library and
  # the testbed's library)
  umockdev libumockdev-dev
  # the zip cross-check of the files tests, the private session bus of the keyring test
  unzip dbus-daemon
  # the X test platform; the screenshots' fonts: DejaVu for Qt on Linux, Wine's own (Tahoma, its
  # dialog font) for the Windows program under wine64
  xvfb xauth fonts-dejavu-core fonts-wine
  # the Debian package: cpack's DEB generator finds the dependencies with dpkg-shlibdeps
  dpkg-dev
  # the browser and Node of the browser test
  chromium nodejs
  # the Windows libraries: mingw-w64 for 32-bit x86 and x86_64 (posix threads, for std::thread),
  # widl, the Windows zlib, wine64 to run the x86_64 build's tests, pefile for the static checks
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-i686
  binutils-mingw-w64-x86-64 mingw-w64-tools libz-mingw-w64-dev wine64 python3-pefile
  # the desktop program's Windows libraries (scripts/windows-libs.sh): SQLite makes its
  # one-file source with tclsh
  tcl
  # the Windows setup program (makensis, with its 64-bit stubs)
  nsis
)
packages=("${program_packages[@]}")
if [ "$scope" = everything ]; then
  packages+=("${test_packages[@]}")
fi

# Stops with the step that failed, what it could not install and what to do.
give_up() {
  local step=$1 what=$2 advice=$3
  echo "install-deps.sh: $step failed: $what" >&2
  echo "install-deps.sh: $advice" >&2
  exit 1
}

# The package names apt's output blames, else the whole list given.
blamed_packages() {
  local log=$1
  shift
  local named
  named=$(sed -nE -e "s/^E: Unable to locate package (.*)$/\1/p" \
                  -e "s/^E: Package '([^']*)' has no installation candidate$/\1/p" \
                  -e "s|^E: Failed to fetch .*/([^/_]+)_[^/]*\.deb .*|\1|p" "$log" | sort -u | tr '\n' ' ')
  echo "${named:-$*}"
}

# What a failed step printed.
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# One query for the whole list: a package not known to dpkg at all is missing too.
declare -A status
while read -r name state; do
  status[$name]=$state
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  if [ "${status[$p]:-}" != installed ]; then
    missing+=("$p")
  fi
done
# npm ships inside some builds of the nodejs package and as a package of its own in Debian's; asking
# for Debian's beside another nodejs build would make apt replace that build.
if [ "$scope" = everything ] && ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi

if [ ${#missing[@]} -ne 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  echo "install-deps.sh: installing ${missing[*]}"
  $SUDO apt-get update -qq >"$log" 2>&1 ||
    { cat "$log" >&2; give_up "reading Debian's package lists (apt-get update)" "${missing[*]}" \
        "check the network and the package sources (/etc/apt/sources.list*), then run $0 again"; }
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >"$log" 2>&1 ||
    { tail -20 "$log" >&2; give_up "installing Debian packages (apt-get install)" \
        "$(blamed_packages "$log" "${missing[@]}")" \
        "these come from Debian 12's package sources: check the network and /etc/apt/sources.list*, or install them by hand, then run $0 again"; }
fi

if [ "$scope" = program ]; then
  exit 0
fi

# The browser test's driver, exactly as the lock file names it; npm writes its own copy of the
# lock into node_modules, so a lock file newer than that copy means the modules are stale. Under
# sudo they are installed as the calling user, who owns the source tree.
browser_test=Plugin/browser/tests/browser
if [ ! -f "$browser_test/node_modules/.package-lock.json" ] ||
   [ "$browser_test/package-lock.json" -nt "$browser_test/node_modules/.package-lock.json" ]; then
  as_owner=()
  if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ]; then as_owner=(runuser -u "$SUDO_USER" --); fi
  (cd "$browser_test" && "${as_owner[@]}" npm ci --no-audit --no-fund --loglevel=error) >"$log" 2>&1 ||
    { tail -20 "$log" >&2
      named=$(grep -oE 'registry\.npmjs\.org/[^ /]+' "$log" | sed 's|.*/||' | sort -u | tr '\n' ' ')
      give_up "installing the browser test's Node packages (npm ci in $browser_test)" \
        "${named:-the packages of $browser_test/package-lock.json}" \
        "this step needs the Node registry once: run $0 again with network. The program alone needs none of it: scripts/run.sh installs only what the program needs"; }
fi
