# shellcheck shell=bash disable=SC2154
# SQLite as a static library (libsqlite3.a): its one-file amalgamation is made on the host from
# the full source tree, then compiled for Windows.
build_library() {
  local src=$1 build=$2 install=$3
  mkdir -p "$build/host" "$install/lib" "$install/include"
  cd "$build/host"
  [[ -f Makefile ]] || "$src/configure" >/dev/null
  nice -n 2 make -j "$jobs" sqlite3.c
  cd "$build"
  nice -n 2 "$triplet-gcc-posix" -O2 -DNDEBUG -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION \
    -c host/sqlite3.c -o sqlite3.o
  rm -f "$install/lib/libsqlite3.a"
  "$triplet-ar" rcs "$install/lib/libsqlite3.a" sqlite3.o
  cp host/sqlite3.h "$src/src/sqlite3ext.h" "$install/include/"
}
