# shellcheck shell=bash disable=SC2154
# Boost.Regex as a static library (libboost_regex.a) compiled from its own sources. The source
# package keeps each library's headers under libs/<name>/include; they are gathered (as hard
# links) into one include folder, as Boost's own build does.
build_library() {
  local src=$1 build=$2 install=$3
  if [[ ! -f $install/include/boost/regex.hpp ]]; then
    rm -rf "$install/include"
    mkdir -p "$install/include"
    find "$src/libs" -maxdepth 3 -type d -path '*/include/boost' -print0 |
      xargs -0 -I{} cp -rl --no-clobber {} "$install/include/"
  fi
  mkdir -p "$build" "$install/lib"
  find "$src/libs/regex/src" -name '*.cpp' -print0 |
    nice -n 2 xargs -0 -P "$jobs" -I{} sh -c \
      'out="$1/$(basename "$2" .cpp).o"
      if [ ! -f "$out" ]; then "$0-g++-posix" -O2 -DNDEBUG -I"$3" -c "$2" -o "$out.tmp" && mv "$out.tmp" "$out"; fi' \
      "$triplet" "$build" {} "$install/include"
  rm -f "$install/lib/libboost_regex.a"
  "$triplet-ar" rcs "$install/lib/libboost_regex.a" "$build"/*.o
}
