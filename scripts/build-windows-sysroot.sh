#!/usr/bin/env bash
# Builds the static MinGW-w64 sysroot (x86_64, posix threads) that the Windows
# cross build links against: zlib, libpng, libjpeg-turbo, expat and wxWidgets
# 3.2 for MSW, all from Debian's source packages, all in one prefix.
#
# Usage: scripts/build-windows-sysroot.sh [--print-prefix]
#   Without arguments: builds the sysroot unless it is cached already; the last
#   line on standard output is the prefix. Progress goes to standard error.
#   --print-prefix: prints the prefix this script uses and builds nothing.
#
# The prefix lives outside the repository, keyed by a hash of this file, so a
# fresh clone on the same machine reuses it and any edit here builds a new one.
# GRABIX_MINGW_CACHE moves the cache root (default /var/cache/grabix-mingw).
# Needs root on Debian 12: it installs the cross compilers with apt-get.
set -euo pipefail

usage() {
  cat <<'EOF'
Usage: scripts/build-windows-sysroot.sh [--print-prefix]
  Builds (or finds cached) the static MinGW-w64 sysroot with wxWidgets 3.2 for
  MSW; the last line on standard output is its prefix.
  --print-prefix  print the prefix this script uses, build nothing
EOF
}

self=$(readlink -f "${BASH_SOURCE[0]}")
cache_root=${GRABIX_MINGW_CACHE:-/var/cache/grabix-mingw}
key=$(sha256sum "$self" | cut -c1-16)
prefix=$cache_root/$key
stamp=$prefix/.sysroot-complete
work=$cache_root/work-$key

case "${1:-}" in
  "") ;;
  --print-prefix) echo "$prefix"; exit 0 ;;
  -h|--help) usage; exit 0 ;;
  *) usage >&2; exit 2 ;;
esac
[ $# -le 1 ] || { usage >&2; exit 2; }

if [ -f "$stamp" ]; then
  echo "$prefix"
  exit 0
fi

die() { echo "build-windows-sysroot: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || die "run as root: it installs packages and writes $cache_root"

triple=x86_64-w64-mingw32
cc=$triple-gcc-posix
cxx=$triple-g++-posix
jobs=$(nproc)

# Source versions pinned: the security suite's source pool is not reachable
# here, so an unpinned request for a package with a newer security upload fails.
pins=(
  zlib=1:1.2.13.dfsg-1
  libpng1.6=1.6.39-2+deb12u5
  libjpeg-turbo=1:2.1.5-2
  expat=2.5.0-1+deb12u2
  wxwidgets3.2=3.2.2+dfsg-2
)
packages=(
  g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  binutils-mingw-w64-x86-64 mingw-w64-tools
  nasm cmake make dpkg-dev patch xz-utils bzip2
)

mkdir -p "$cache_root"
exec 9>"$cache_root/.lock-$key"
flock 9
# A run that held the lock before us may have finished the same prefix.
if [ -f "$stamp" ]; then
  echo "$prefix"
  exit 0
fi

# Work directories that earlier versions of this script left after a failure;
# a free lock means no run is using them.
for old in "$cache_root"/work-*; do
  [ -d "$old" ] || continue
  old_key=${old##*/work-}
  [ "$old_key" != "$key" ] || continue
  if flock -n "$cache_root/.lock-$old_key" true; then
    rm -rf "$old"
  fi
done

# Whatever is here without a stamp is the rest of an interrupted run.
rm -rf "$prefix" "$work"
mkdir -p "$work/src" "$work/logs"
# A relative path anywhere in a build must never resolve into the caller's tree.
cd "$work"
# Everything installs below $stage with its final prefix compiled in; the tree
# is renamed into place only when all of it built.
stage=$work/stage
dest=$stage$prefix
mkdir -p "$dest/include" "$dest/lib"

# Nothing from the caller's environment may leak into the cross build, and
# configure scripts must not pick up the build machine's .pc files.
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS LIBS CC CXX AR RANLIB PKG_CONFIG_PATH
export PKG_CONFIG_LIBDIR=$dest/lib/pkgconfig PKG_CONFIG_SYSROOT_DIR=$stage
export LC_ALL=C DEBIAN_FRONTEND=noninteractive

step_no=0
step_total=10
started=$SECONDS

# Runs one step with its output in a log of its own; on failure shows that log's
# tail and keeps the work directory for a closer look.
step() {
  local name=$1 log rc t0=$SECONDS
  shift
  step_no=$((step_no + 1))
  log=$work/logs/$(printf '%02d' "$step_no")-$name.log
  printf '[%d/%d] %-18s' "$step_no" "$step_total" "$name" >&2
  set +e
  # A subshell in a condition would run with errexit off; keep it out of one.
  (set -e; "$@") >"$log" 2>&1 </dev/null
  rc=$?
  set -e
  if [ "$rc" -ne 0 ]; then
    printf 'FAILED (exit %d after %d s)\n' "$rc" $((SECONDS - t0)) >&2
    echo "---- last lines of $log ----" >&2
    tail -n 60 "$log" >&2
    echo "---- work directory kept: $work" >&2
    exit 1
  fi
  printf 'done (%d s)\n' $((SECONDS - t0)) >&2
}

add_source_entries() {
  local d=/etc/apt/sources.list.d
  if [ -f "$d/grabix-deb-src.sources" ] || [ -f "$d/grabix-deb-src.list" ]; then
    return 0
  fi
  if [ -f "$d/debian.sources" ]; then
    if grep -Eq '^Types:.*[[:space:]]deb-src([[:space:]]|$)' "$d/debian.sources"; then
      return 0
    fi
    # Same archives as the binary entries, so no host name is written here.
    sed -E 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb-src/' \
      "$d/debian.sources" >"$d/grabix-deb-src.sources"
    grep -q '^Types: deb-src' "$d/grabix-deb-src.sources"
  elif grep -Eqs '^deb[[:space:]]' /etc/apt/sources.list; then
    grep -Eqs '^deb-src[[:space:]]' /etc/apt/sources.list && return 0
    sed -nE 's/^deb([[:space:]])/deb-src\1/p' /etc/apt/sources.list >"$d/grabix-deb-src.list"
  else
    echo "no Debian apt source found to derive a deb-src entry from" >&2
    return 1
  fi
}

install_tools() {
  add_source_entries
  apt-get update
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep 'install ok installed' >/dev/null ||
      missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    apt-get install -y --no-install-recommends "${missing[@]}"
  fi
  # The win32 thread model has no std::thread or std::mutex.
  "$cxx" -v 2>&1 | grep '^Thread model: posix'
  command -v nasm
}

fetch_sources() {
  cd "$work/src"
  apt-get source --download-only "${pins[@]}"
  local pin name version
  for pin in "${pins[@]}"; do
    name=${pin%%=*}
    version=${pin#*=}
    version=${version#*:}
    dpkg-source --no-check -x "${name}_${version}.dsc" "$name"
  done
}

# CMake-based dependencies share one description of the cross compiler; the
# project's own toolchain file is not used so the sysroot depends on this
# file alone, which is what the cache key covers.
write_cmake_toolchain() {
  cat >"$work/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $cc)
set(CMAKE_CXX_COMPILER $cxx)
set(CMAKE_RC_COMPILER $triple-windres)
set(CMAKE_FIND_ROOT_PATH "$dest" /usr/$triple)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
}

cmake_build() {
  local src=$1 build=$2
  shift 2
  cmake -S "$src" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    "$@"
  cmake --build "$build" -j"$jobs"
  DESTDIR=$stage cmake --install "$build"
}

build_zlib() {
  cd "$work/src/zlib"
  CHOST=$triple CC=$cc AR=$triple-ar RANLIB=$triple-ranlib CFLAGS=-O2 \
    ./configure --static --prefix="$prefix"
  make -j"$jobs" install DESTDIR="$stage"
  test -f "$dest/lib/libz.a"
}

build_libpng() {
  cd "$work/src/libpng1.6"
  ./configure --host=$triple --prefix="$prefix" --disable-shared --enable-static \
    CC="$cc" CFLAGS=-O2 CPPFLAGS="-I$dest/include" LDFLAGS="-L$dest/lib"
  # Its 'all' also builds the test programs and tools; only the library is wanted.
  make -j"$jobs" install DESTDIR="$stage" check_PROGRAMS= bin_PROGRAMS=
  test -f "$dest/lib/libpng.a"
}

build_libjpeg() {
  write_cmake_toolchain
  cmake_build "$work/src/libjpeg-turbo" "$work/build-jpeg" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
    -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm
  test -f "$dest/lib/libjpeg.a"
}

build_expat() {
  local cfg=$work/src/expat/expat/expat_config.h.cmake
  # Debian's security fixes test '#if XML_DTD == 1'; CMake's header defines the
  # switches empty, which silently compiles those fixes out.
  sed -i -E 's/^#cmakedefine (XML_[A-Z_]+)[[:space:]]*$/#cmakedefine \1 1/' "$cfg"
  grep -qx '#cmakedefine XML_DTD 1' "$cfg"
  cmake_build "$work/src/expat/expat" "$work/build-expat" \
    -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
    -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_DTD=ON -DEXPAT_NS=ON
  grep -qx '#define XML_DTD 1' "$work/build-expat/expat_config.h"
  test -f "$dest/lib/libexpat.a"
}

wx_build_dir=$work/build-wx

configure_wx() {
  mkdir -p "$wx_build_dir"
  cd "$wx_build_dir"
  # Libraries come from this prefix, never wx's own copies; everything the
  # viewer does not use is off to keep the build short.
  "$work/src/wxwidgets3.2/configure" \
    --host=$triple --prefix="$prefix" \
    --with-msw --disable-shared --enable-precomp-headers \
    --with-zlib=sys --with-libpng=sys --with-libjpeg=sys --with-expat=sys \
    --without-libtiff --with-regex=builtin --without-liblzma --without-opengl \
    --disable-stc --disable-richtext --disable-aui --disable-xrc --disable-webview \
    --disable-mediactrl --disable-propgrid --disable-ribbon \
    --enable-mdi --enable-html --enable-help --enable-htmlhelp \
    --enable-fs_archive --enable-fs_zip --enable-zipstream \
    --enable-clipboard --enable-timer --enable-gauge --enable-intl \
    --enable-uiactionsim --enable-image --enable-xpm \
    CC="$cc" CXX="$cxx" CFLAGS=-O2 CXXFLAGS=-O2 \
    CPPFLAGS="-I$dest/include" LDFLAGS="-L$dest/lib"
  # configure quietly drops a feature whose prerequisite it cannot find.
  local setup feature
  setup=$(find "$wx_build_dir/lib/wx/include" -path '*/wx/setup.h' | sed -n 1p)
  for feature in MDI HTML WXHTML_HELP FS_ZIP CLIPBOARD TIMER GAUGE INTL \
      UIACTIONSIMULATOR XPM LIBPNG LIBJPEG ZLIB XML; do
    grep -Eq "^#define wxUSE_$feature +1" "$setup" || {
      echo "wxUSE_$feature is not 1 in $setup" >&2
      return 1
    }
  done
}

make_wx() {
  make -C "$wx_build_dir" -j"$jobs"
}

install_wx() {
  make -C "$wx_build_dir" install DESTDIR="$stage"
}

# Makes the staged tree the finished prefix: no build path may survive in it,
# it must hold what the project links, and only then does it become visible.
finish_prefix() {
  rm -rf "$dest/share/man" "$dest/share/doc"
  # libjpeg-turbo's command-line tools are Windows programs nothing here runs.
  rm -f "$dest"/bin/*.exe
  # Staged paths end in the real prefix, so cutting the stage part fixes them.
  # Only text matters: wx-config, .pc and .la files are what other builds read.
  { grep -rlIZ -- "$stage" "$dest" || true; } | xargs -0 -r sed -i "s|$stage||g"
  if grep -rlI -- "$stage" "$dest"; then
    echo "build paths left in the files above" >&2
    return 1
  fi
  if find "$dest" -type l -lname "$stage*" | grep .; then
    echo "links into the build tree above" >&2
    return 1
  fi
  # bin/wx-config links to the final prefix and only resolves after the move.
  test -f "$dest/lib/wx/config/$triple-msw-unicode-static-3.2"
  test -L "$dest/bin/wx-config"
  mv "$dest" "$prefix"
  "$prefix/bin/wx-config" --selected-config | grep -x "$triple-msw-unicode-static-3.2"
  # Every library wx-config hands to the project's link must be here (a cross
  # build names wx's own libraries with the host triple as a suffix).
  local libs arg lib
  libs=$("$prefix/bin/wx-config" --libs html,core,base)
  echo "$libs"
  for arg in $libs; do
    case $arg in
      "$prefix"/lib/*.a) lib=$arg ;;
      -lwx* | -lexpat | -lpng | -ljpeg | -lz) lib=$prefix/lib/lib${arg#-l}.a ;;
      *) continue ;;
    esac
    test -f "$lib" || { echo "missing $lib" >&2; return 1; }
  done
  {
    echo "built $(date -u +%Y-%m-%dT%H:%M:%SZ) in $((SECONDS - started)) s"
    printf '%s\n' "${pins[@]}"
    "$cxx" --version | sed -n 1p
  } >"$prefix/.stamp.tmp"
  mv "$prefix/.stamp.tmp" "$stamp"
}

echo "build-windows-sysroot: building $prefix (logs in $work/logs)" >&2
step packages install_tools
step sources fetch_sources
step zlib build_zlib
step libpng build_libpng
step libjpeg-turbo build_libjpeg
step expat build_expat
step wx-configure configure_wx
step wx-make make_wx
step wx-install install_wx
step finish finish_prefix
rm -rf "$work"
echo "build-windows-sysroot: done in $((SECONDS - started)) s" >&2
echo "$prefix"
