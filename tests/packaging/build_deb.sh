#!/usr/bin/env bash
# Makes the Debian package of the build, as `make package` does, into OUT_DIR/packages (the
# package tests' fixture), and leaves there only that package.
# Usage: build_deb.sh CPACK CPACK_CONFIG OUT_DIR
set -euo pipefail
export LC_ALL=C.UTF-8  # the same sorting, character classes and messages under any locale
cpack=$1 config=$2 out=$3

rm -rf "$out"
mkdir -p "$out"
cd "$out"
if ! "$cpack" -G DEB -B "$out" --config "$config" >cpack.log 2>&1; then
  cat cpack.log
  echo "FAIL: cpack -G DEB"
  exit 1
fi
debs=(packages/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || {
  echo "FAIL: cpack made no single .deb: ${debs[*]}"
  exit 1
}
echo "made ${debs[0]}"
