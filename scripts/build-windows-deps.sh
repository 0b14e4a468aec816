#!/usr/bin/env bash
# Cross-builds, for the Windows build, the libraries Debian ships for Linux only, into a cache
# folder of the build tree (make windows):
#   GoogleTest from /usr/src/googletest (package googletest),
#   libcsv from its Debian source package (apt-get source libcsv), as a DLL,
#   CLI11, which is header-only: its headers are copied.
# Usage: build-windows-deps.sh PREFIX TOOLCHAIN_FILE. Each part is built once; remove PREFIX to
# build them again.
set -euo pipefail

prefix=$(realpath -m "$1")
toolchain=$(realpath "$2")
work="$prefix/work"
mkdir -p "$prefix/include" "$prefix/lib" "$work"
triple=x86_64-w64-mingw32
jobs=${JOBS:-$(nproc)}

if [ ! -f "$prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
  echo "Building GoogleTest for Windows"
  cmake -S /usr/src/googletest -B "$work/googletest" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$work/googletest" -j "$jobs" >/dev/null
  cmake --install "$work/googletest" >/dev/null
fi

# libcsv (LGPL-2.1) as a DLL beside the programs, as on Linux a shared library: whoever has the
# programs can put a build of their own in its place.
if [ ! -f "$prefix/bin/libcsv.dll" ]; then
  echo "Building libcsv for Windows"
  rm -rf "$work/libcsv"
  mkdir -p "$work/libcsv" "$prefix/bin" "$prefix/share/doc/libcsv"
  (cd "$work/libcsv" && apt-get source -qq libcsv >/dev/null 2>&1)
  src=$(find "$work/libcsv" -maxdepth 2 -name libcsv.c -printf '%h\n' | head -n 1)
  [ -n "$src" ] || { echo "apt-get source libcsv gave no libcsv.c" >&2; exit 1; }
  "$triple-gcc-posix" -O2 -shared -static-libgcc "$src/libcsv.c" -I"$src" \
    -o "$work/libcsv/libcsv.dll" -Wl,--out-implib,"$work/libcsv/libcsv.dll.a"
  "$triple-strip" --strip-unneeded "$work/libcsv/libcsv.dll"
  cp "$src/csv.h" "$prefix/include/csv.h"
  cp "$src/COPYING.LESSER" "$src/README" "$prefix/share/doc/libcsv/"
  cp "$work/libcsv/libcsv.dll.a" "$prefix/lib/libcsv.dll.a"
  cp "$work/libcsv/libcsv.dll" "$prefix/bin/libcsv.dll"
fi

if [ ! -f "$prefix/share/cmake/CLI11/CLI11Config.cmake" ]; then
  rm -rf "$prefix/include/CLI"
  cp -r /usr/include/CLI "$prefix/include/CLI"
  # The package's CMake files find the headers relative to themselves, so they serve here too.
  mkdir -p "$prefix/share/cmake"
  cp -r /usr/share/cmake/CLI11 "$prefix/share/cmake/CLI11"
fi
