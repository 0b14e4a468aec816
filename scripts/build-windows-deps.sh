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

# Qt (LGPL-3) for Windows: Debian's qt6-base source of exactly the host's version, cross-built
# with the host's moc, rcc and uic, as DLLs on the same shared C++ runtime as the programs.
# Only what the program and its tests load is built: Core, Gui, Widgets, Test, the windows,
# offscreen and minimal platform plugins and the windowsvista style. The build takes minutes, so
# it is kept outside the clone (a fresh clone and CI reuse it), in a folder named by the Qt
# version and a hash of the options below, which PREFIX/qt-prefix.txt names for the caller.
qt_options=(
  -DCMAKE_BUILD_TYPE=Release -DQT_QMAKE_TARGET_MKSPEC=win32-g++
  # The host's Qt tools, whose CMake files Debian keeps in the multiarch folder.
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(gcc -print-multiarch)/cmake"
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_SHARED_LIBS=ON
  # Debian's source drops wintab, which tablet events need.
  -DFEATURE_tabletevent=OFF
  # Without OpenGL: else the windows plugin needs the dynamic GL's static context.
  -DINPUT_opengl=no -DFEATURE_dynamicgl=OFF
  # The third-party libraries from Qt's own tree, as mingw has none of them.
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_doubleconversion=OFF
  # What the program does not use.
  -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_xml=OFF
  -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_icu=OFF
  -DFEATURE_gif=OFF -DFEATURE_ico=OFF -DFEATURE_jpeg=OFF
)
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
qt_key=$( (printf '%s\n' "${qt_options[@]}"; "$triple-g++-posix" --version | head -n 1) |
  sha256sum | cut -c 1-12)
qt_cache=${XDG_CACHE_HOME:-$HOME/.cache}/dravello
qt_prefix="$qt_cache/qt6-base-${qt_version//[:+~]/_}-mingw-$qt_key"
mkdir -p "$qt_cache"
# One build at a time (another clone's make windows waits for this one's and then reuses it).
exec 9>"$qt_prefix.lock"
flock 9
# QT-SOURCE.txt is written last: a folder without it is an install that did not finish.
if [ ! -f "$qt_prefix/QT-SOURCE.txt" ]; then
  echo "Building Qt $qt_version for Windows into $qt_prefix (once; this takes minutes)"
  qt_work="$qt_cache/work-$qt_key.$$"
  # A failed step shows the end of its log; the work folder (some GB) goes either way.
  qt_failed() {
    tail -n 40 "$1" >&2
    rm -rf "$qt_work"
    exit 1
  }
  rm -rf "$qt_work" "$qt_prefix"
  mkdir -p "$qt_work"
  (cd "$qt_work" && apt-get source -qq "qt6-base=$qt_version" >"$qt_work/source.log" 2>&1) ||
    qt_failed "$qt_work/source.log"
  qt_src=$(find "$qt_work" -maxdepth 2 -name .cmake.conf -printf '%h\n' | head -n 1)
  [ -n "$qt_src" ] || { echo "apt-get source qt6-base=$qt_version gave no Qt source" >&2; exit 1; }
  cmake -S "$qt_src" -B "$qt_work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$qt_prefix" "${qt_options[@]}" >"$qt_work/configure.log" 2>&1 ||
    qt_failed "$qt_work/configure.log"
  cmake --build "$qt_work/build" -j "$jobs" >"$qt_work/build.log" 2>&1 ||
    qt_failed "$qt_work/build.log"
  cmake --install "$qt_work/build" --strip >"$qt_work/install.log" 2>&1 ||
    qt_failed "$qt_work/install.log"
  # Where the corresponding source is, for the notices shipped with the program.
  { echo "Qt $qt_version for Windows was built from Debian's source package"
    echo "qt6-base $qt_version (apt-get source qt6-base=$qt_version, or"
    echo "https://snapshot.debian.org/package/qt6-base/$qt_version/), with the mingw-w64"
    echo "cross compiler $("$triple-g++-posix" --version | head -n 1) and these CMake options:"
    printf '  %s\n' "${qt_options[@]}"
  } >"$qt_prefix/QT-SOURCE.txt.part"
  cp "$qt_src/LICENSES/LGPL-3.0-only.txt" "$qt_prefix/LICENSE.LGPL3"
  mv "$qt_prefix/QT-SOURCE.txt.part" "$qt_prefix/QT-SOURCE.txt"
  rm -rf "$qt_work"
fi
flock -u 9
echo "$qt_prefix" >"$prefix/qt-prefix.txt"
