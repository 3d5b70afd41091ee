# Xerces-C as a DLL with Windows' transcoder and no network access. Some of its test programs
# include <Windows.h>; mingw's header is windows.h, so a folder in the build answers that name.
build_library() {
  local src=$1 build=$2 install=$3
  mkdir -p "$build/include-case"
  echo '#include <windows.h>' >"$build/include-case/Windows.h"
  cmake_build "$@" -DBUILD_SHARED_LIBS=ON -Dnetwork=OFF -Dtranscoder=windows \
    -DCMAKE_CXX_FLAGS="-I$build/include-case"
}
