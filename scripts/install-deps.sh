#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent: packages already present are left alone.
set -euo pipefail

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
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# npm ships inside some builds of the nodejs package and as a package of its own in Debian's; asking
# for Debian's beside another nodejs build would make apt replace that build.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
