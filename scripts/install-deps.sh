#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need, and the browser
# test's Node packages from their checked-in lock file (so that no test needs a package registry).
# Idempotent: what is already present is left alone, and with everything there it returns at once.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # sanitizer builds and fuzz targets: clang with libFuzzer and the sanitizer runtimes, its linker,
  # llvm-symbolizer for reports
  clang libclang-rt-14-dev llvm lld
  # independent SOAP peer of the web-service interoperability test (run as /usr/bin/python3)
  python3-zeep
  # the zip cross-check of the files tests, the private session bus of the keyring test
  unzip dbus-daemon
  # windows (Qt 6 Widgets) and the offscreen/X test platforms
  qt6-base-dev qt6-base-dev-tools libqt6widgets6 libgl-dev xvfb xauth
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
  # the Debian package: cpack's DEB generator finds the dependencies with dpkg-shlibdeps
  dpkg-dev
  # browser hosting: JSON of the native messaging host, the browser and Node of its test
  nlohmann-json3-dev chromium nodejs
  # the Windows libraries: mingw-w64 for 32-bit x86 and x86_64 (posix threads, for std::thread),
  # widl, the Windows zlib, wine64 to run the x86_64 build's tests, pefile for the static checks
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-i686
  binutils-mingw-w64-x86-64 mingw-w64-tools libz-mingw-w64-dev wine64 python3-pefile
)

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
if ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi

if [ ${#missing[@]} -ne 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The browser test's driver, exactly as the lock file names it; npm writes its own copy of the
# lock into node_modules, so a lock file newer than that copy means the modules are stale. Under
# sudo they are installed as the calling user, who owns the source tree.
browser_test=Plugin/browser/tests/browser
if [ ! -f "$browser_test/node_modules/.package-lock.json" ] ||
   [ "$browser_test/package-lock.json" -nt "$browser_test/node_modules/.package-lock.json" ]; then
  as_owner=()
  if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ]; then as_owner=(runuser -u "$SUDO_USER" --); fi
  (cd "$browser_test" && "${as_owner[@]}" npm ci --no-audit --no-fund --silent)
fi
