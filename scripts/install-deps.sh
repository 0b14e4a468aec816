#!/usr/bin/env bash
# Installs the Debian packages the build and its tests need, only those that are missing: the
# Linux build's, and with --windows, --fuzz or --bench also those of make windows, make fuzz or
# make bench. Uses sudo when not root. Set DRAVELLO_SKIP_DEPS=1 to skip the check.
#   install-deps.sh [--windows|--fuzz|--bench] [--list]
# --list prints the packages, one a line, and installs nothing. tests/setup checks these lists
# against every program the Makefile, the scripts and the tests run (tests/setup/tools.txt).
set -euo pipefail

packages=(
  build-essential cmake make
  qt6-base-dev qt6-base-private-dev qt6-qpa-plugins
  libqt6svg6                                 # draws the built-in SVG icon
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  libcsv-dev
  fonts-dejavu-core fonts-dejavu-extra       # the program's fonts, its condensed one too
  librsvg2-bin desktop-file-utils appstream  # icon PNGs; validators of the desktop entry, metainfo
  dpkg-dev file binutils                     # make package: dpkg-shlibdeps, file and strip for
                                             # CPack; dpkg-buildflags for the package build's
                                             # flags; readelf for the package's test
  lintian man-db groff-base bash-completion  # checks of the package, manual pages, completion
)
mode=
list=0
for arg in "$@"; do
  case $arg in
    --windows | --fuzz | --bench) mode=$arg ;;
    --list) list=1 ;;
    *)
      echo "usage: install-deps.sh [--windows|--fuzz|--bench] [--list]" >&2
      exit 64
      ;;
  esac
done
case $mode in
  --fuzz) packages+=(clang libclang-rt-14-dev) ;;
  # The peers and the meters of the benchmark scripts (bench/README.md).
  --bench) packages+=(gawk mawk time hyperfine miller) ;;
  # The Windows build (make windows): the cross compiler, wine to run its tests, ninja for the
  # libraries cross-built from source, zip and unzip for the package, and the sources of
  # GoogleTest and libcsv, which Debian ships for Linux only (Qt's comes by apt-get source).
  --windows) packages+=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 ninja-build zip unzip
                        dpkg-dev googletest) ;;
esac
if [ "$list" = 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi
[ "${DRAVELLO_SKIP_DEPS:-0}" = 1 ] && exit 0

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
  # dpkg's lines for each of the hundreds of packages a first install brings are shown only
  # when the install fails.
  log=$(mktemp)
  if ! "${sudo[@]}" "${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}" \
       >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "install-deps.sh: apt-get install failed" >&2
    exit 1
  fi
  rm -f "$log"
  echo "Installed: ${missing[*]}"
fi
if [ "$mode" = --windows ]; then ensure_source_lists; fi
