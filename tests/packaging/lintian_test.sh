#!/usr/bin/env bash
# Runs lintian on the Debian package with every tag shown, informational and pedantic ones too,
# and fails on an error or a warning. Overrides, if the package ever needs one, travel with it in
# /usr/share/lintian/overrides/dravello, each with its reason.
# Usage: lintian_test.sh DEB_DIR
set -euo pipefail
export LC_ALL=C.UTF-8  # the same sorting, character classes and messages under any locale
deb=$(echo "$1"/packages/*.deb)
[ -f "$deb" ] || {
  echo "FAIL: no package in $1/packages"
  exit 1
}

# lintian warns on stderr when run as root (as CI does); that is no finding about the package.
status=0
lintian --display-info --pedantic --display-experimental --fail-on error,warning "$deb" >"$deb.lintian" \
  2>&1 || status=$?
out=$(grep -v '^running with root privileges is not recommended!$' "$deb.lintian" || true)
[ -z "$out" ] || printf '%s\n' "$out"
if [ "$status" -ne 0 ]; then
  echo "FAIL: lintian found errors or warnings in $(basename "$deb") (exit status $status)"
  exit 1
fi
echo "lintian: $(basename "$deb"): ${out:-no tags}"
