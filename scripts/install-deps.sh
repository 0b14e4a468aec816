#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing. Uses sudo when not
# root. Set DRAVELLO_SKIP_DEPS=1 to skip the check.
set -euo pipefail

[ "${DRAVELLO_SKIP_DEPS:-0}" = 1 ] && exit 0

packages=(
  build-essential cmake make
  qt6-base-dev qt6-base-private-dev qt6-qpa-plugins
  libqt6svg6                                 # draws the built-in SVG icon
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  libcsv-dev
  fonts-dejavu-core
  librsvg2-bin desktop-file-utils appstream  # icon PNGs; validators of the desktop entry, metainfo
  dpkg-dev file                              # make package: dpkg-shlibdeps, file for CPack;
                                             # dpkg-buildflags for the package build's flags
  lintian man-db groff-base bash-completion  # checks of the package, manual pages, completion
)
windows=0
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
elif [ "${1:-}" = "--bench" ]; then
  # The peers and the meters of the benchmark scripts (bench/README.md).
  packages+=(gawk mawk time hyperfine miller)
elif [ "${1:-}" = "--windows" ]; then
  # The Windows build (make windows): the cross compiler, wine to run its tests, zip for the
  # package, and the sources of GoogleTest and libcsv, which Debian ships for Linux only.
  windows=1
  packages+=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 zip dpkg-dev googletest)
fi

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
# Another install running at the same time (a second build, the system's updates) is waited for.
apt_get=(apt-get -o DPkg::Lock::Timeout=900)

# apt-get source needs source lists; where the system has only binary ones, a copy of Debian's
# lists for sources is added beside them.
ensure_source_lists() {
  if apt-get source --print-uris libcsv >/dev/null 2>&1; then return 0; fi
  local lists=/etc/apt/sources.list.d/debian.sources
  if [ -f "$lists" ]; then
    sed 's/^Types: deb$/Types: deb-src/' "$lists" |
      "${sudo[@]}" tee /etc/apt/sources.list.d/dravello-deb-src.sources >/dev/null
  else
    echo "deb-src http://deb.debian.org/debian bookworm main" |
      "${sudo[@]}" tee /etc/apt/sources.list.d/dravello-deb-src.list >/dev/null
  fi
  "${sudo[@]}" "${apt_get[@]}" update -qq
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -ne 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  "${sudo[@]}" "${apt_get[@]}" update -qq
  "${sudo[@]}" "${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ "$windows" = 1 ]; then ensure_source_lists; fi
