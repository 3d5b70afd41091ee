# shellcheck shell=bash disable=SC2154
# Xerces-C as a DLL with Windows' transcoder and no network access: the library alone, since
# Debian's source has no built documentation for the full install to copy.
build_library() {
  local build=$2
  cmake_configure "$@" -DBUILD_SHARED_LIBS=ON -Dnetwork=OFF -Dtranscoder=windows
  nice -n 2 cmake --build "$build" -j "$jobs" --target xerces-c
  cmake --install "$build/src"
}
