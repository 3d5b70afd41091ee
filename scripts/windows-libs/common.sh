# shellcheck shell=bash disable=SC2154
# Shared part of scripts/windows-libs.sh: the toolchain key, fetching a Debian source package
# and building one library into its cache folder. Expects root, repo, here, jobs and triplet.

# The compiler, binutils and mingw-w64 runtime versions: a change of any builds afresh.
toolchain_key() {
  local packages
  packages=$(dpkg-query -W -f '${Package}=${Version}\n' "g++-mingw-w64-x86-64-posix" \
    "binutils-mingw-w64-x86-64" "mingw-w64-x86-64-dev")
  echo "gcc$($triplet-g++-posix -dumpfullversion)-$(sha256sum <<<"$packages" | cut -c1-8)"
}

apt_options() {
  echo -o Dir::Etc::SourceList="$root/apt/sources.list" \
    -o Dir::Etc::SourceParts="$root/apt/sources.list.d" \
    -o Dir::State::Lists="$root/apt/lists" -o APT::Sandbox::User=root
}

update_source_lists() {
  cmake -DAPT="$root/apt" -P "$here/windows-libs/source-lists.cmake"
  # shellcheck disable=SC2046
  apt-get $(apt_options) update >/dev/null
}

# download <package>=<version> into the current folder.
download() {
  # shellcheck disable=SC2046
  apt-get $(apt_options) source --download-only "$1" >/dev/null 2>&1
}

# fetch_source <package> <version>: downloads the source package into $root/download once and
# sets fetched_dsc and fetched_version. A version the archive no longer serves is replaced by
# the newest one it does serve (the index may list versions whose files are gone).
fetch_source() {
  local pkg=$1 ver=$2 download=$root/download
  mkdir -p "$download"
  fetched_version=$ver
  fetched_dsc=$download/${pkg}_${ver#*:}.dsc
  [[ -f $fetched_dsc ]] && return
  fetched_version=$(
    exec 9>"$root/apt.lock"
    flock 9
    [[ -d $root/apt/lists ]] || update_source_lists >&2
    cd "$download"
    if download "$pkg=$ver" || { update_source_lists >&2 && download "$pkg=$ver"; }; then
      echo "$ver"
      exit
    fi
    # shellcheck disable=SC2046
    for served in $(apt-cache $(apt_options) showsrc "$pkg" | sed -n 's/^Version: //p' | sort -rVu); do
      download "$pkg=$served" && { echo "$served"; exit; }
    done
    echo "windows-libs: no version of the source package $pkg is served" >&2
    exit 1
  )
  fetched_dsc=$download/${pkg}_${fetched_version#*:}.dsc
  [[ $fetched_version == "$ver" ]] ||
    echo "windows-libs: $pkg $ver is no longer served; building the served $fetched_version" \
      "(name it in cmake/windows-libs-versions.txt)" >&2
}

# unpack_source <dsc> <folder>: unpacks once; a half-unpacked folder is never left in place.
unpack_source() {
  local dsc=$1 folder=$2
  [[ -f $folder/debian/changelog ]] && return
  rm -rf "$folder" "$folder.new"
  dpkg-source -x "$dsc" "$folder.new" >/dev/null 2>&1 || { echo "dpkg-source -x $dsc failed" >&2; return 1; }
  mv "$folder.new" "$folder"
  # dpkg-source leaves the upstream tarball beside the folder; the download folder has it.
  find "$(dirname "$folder")" -maxdepth 1 -name '*.orig*.tar.*' -delete
}

# ensure_library <name> <package> <version>: builds the library unless its folder is complete;
# sets library_prefix to its install folder.
ensure_library() {
  local name=$1 pkg=$2 ver=$3
  local served=$root/served/${pkg}_$ver
  if [[ -f $served ]]; then
    echo "windows-libs: $pkg $ver is no longer served; using $(<"$served") (name it in cmake/windows-libs-versions.txt)" >&2
    ver=$(<"$served")
  fi
  local dir=$root/$name-$ver-$key
  if [[ -f $dir/complete ]]; then
    library_prefix=$dir/install
    return
  fi
  fetch_source "$pkg" "$ver"
  if [[ $fetched_version != "$ver" ]]; then
    mkdir -p "$root/served"
    echo "$fetched_version" >"$served"
    ver=$fetched_version
    dir=$root/$name-$ver-$key
  fi
  mkdir -p "$dir"
  (
    flock 9
    [[ -f $dir/complete ]] && exit 0
    echo "windows-libs: building $name $ver for $triplet ($key) in $dir, log in $dir/build.log"
    local start=$SECONDS
    unpack_source "$fetched_dsc" "$dir/source"
    # Not run as a condition, so that the first failing step stops the build. Each attempt's
    # time is kept, so that a resumed build's stamp still tells the whole cost.
    set +e
    (
      set -e
      trap 'times >"$dir/cpu-times"' EXIT
      source "$here/windows-libs/$name.sh"
      cd "$dir"
      build_library "$dir/source" "$dir/build" "$dir/install"
    ) >>"$dir/build.log" 2>&1
    local failed=$?
    set -e
    echo "$((SECONDS - start)) $(cpu_seconds "$dir/cpu-times")" >>"$dir/attempts"
    if ((failed)); then
      tail -n 40 "$dir/build.log" >&2
      echo "windows-libs: building $name failed; run again to resume (log $dir/build.log)" >&2
      exit 1
    fi
    local wall cpu
    read -r wall cpu < <(awk '{ w += $1; c += $2 } END { print w, c }' "$dir/attempts")
    printf 'wall %ss, CPU %ss, %s jobs, %s attempt(s)\n' "$wall" "$cpu" "$jobs" "$(wc -l <"$dir/attempts")" >"$dir/complete"
    echo "windows-libs: $name built in $((wall / 60))m$((wall % 60))s ($cpu CPU-s, $jobs jobs)"
  ) 9>"$dir.lock"
  built=$((built + 1))
  library_prefix=$dir/install
}

# The children's user and system time from the output of `times`, in whole seconds.
cpu_seconds() {
  tail -n 1 "$1" | awk '{ s = 0; for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); s += p[1] * 60 + p[2] } printf "%d", s }'
}

# cmake_configure <source> <build> <install> <option>...: configures for the toolchain (again,
# when resuming, so that a changed option applies).
cmake_configure() {
  local src=$1 build=$2 install=$3
  shift 3
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" -DCMAKE_INSTALL_PREFIX="$install" "$@"
}

# cmake_build <source> <build> <install> <option>...: configures, builds all and installs.
cmake_build() {
  cmake_configure "$@"
  nice -n 2 cmake --build "$2" -j "$jobs"
  cmake --install "$2"
}
