# shellcheck shell=bash disable=SC2154
# OpenSSL's libcrypto and libssl as DLLs (libcrypto-3-x64.dll, libssl-3-x64.dll) with their
# import libraries, for the SOAP client's TLS.
build_library() {
  local src=$1 build=$2 install=$3
  mkdir -p "$build"
  cd "$build"
  [[ -f Makefile ]] ||
    perl "$src/Configure" mingw64 shared no-tests --cross-compile-prefix="$triplet-" CC=gcc-posix \
      --prefix="$install" --libdir=lib
  nice -n 2 make -j "$jobs"
  make install_sw
}
