# shellcheck shell=bash disable=SC2154
# gSOAP's runtime as sources: the program's build compiles stdsoap2.cpp (and dom.cpp) with its
# own options, beside the plugins it uses. The host's soapcpp2 is the same Debian version.
build_library() {
  local src=$1 install=$3
  rm -rf "$install"
  mkdir -p "$install"
  cp "$src/gsoap/stdsoap2.h" "$src/gsoap/stdsoap2.cpp" "$src/gsoap/dom.cpp" "$install/"
  cp -r "$src/gsoap/plugin" "$src/gsoap/import" "$install/"
}
