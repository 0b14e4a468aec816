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
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
