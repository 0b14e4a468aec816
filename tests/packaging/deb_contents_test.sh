#!/usr/bin/env bash
# Checks the Debian package against the build: it holds the tree `cmake --install` gives, less the
# licence texts that Debian keeps in the copyright file and /usr/share/common-licenses, every
# entry owned by root with the installed mode and, but for the stripped programs, the same bytes;
# its control fields name this version, this machine's architecture, Qt's platform plugins and
# the condensed font;
# and each program carries Debian's hardening (PIE, RELRO, BIND_NOW, stack protector, fortified
# calls) without the sections it does not need at run time (symbols, debug information, .comment).
# Usage: deb_contents_test.sh CMAKE BUILD_DIR DEB_DIR VERSION
set -euo pipefail
export LC_ALL=C.UTF-8  # the same sorting, character classes and messages under any locale
cmake=$1 build=$2 deb_dir=$3 version=$4
deb=$(echo "$deb_dir"/packages/*.deb)
[ -f "$deb" ] || {
  echo "FAIL: no package in $deb_dir/packages"
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

DESTDIR=$work/install "$cmake" --install "$build" --prefix /usr >"$work/install.log" 2>&1 || {
  cat "$work/install.log"
  echo "FAIL: cmake --install"
  exit 1
}
dpkg-deb -x "$deb" "$work/deb"

# The same entries (files, links, folders) but the licence texts, with the same modes.
licence_texts='^\./usr/share/doc/dravello/(LICENSE|GPL-3|LGPL-3) '
listing() { (cd "$1" && find . -mindepth 1 -printf '%p %m %y\n' | sort); }
want=$(listing "$work/install" | grep -Ev "$licence_texts" || true)
have=$(listing "$work/deb")
if [ "$want" != "$have" ]; then
  fail "the package's entries differ from the installed tree's (< installed, > package):"
  diff <(echo "$want") <(echo "$have") || true
fi
for text in LICENSE GPL-3 LGPL-3; do
  [ -e "$work/install/usr/share/doc/dravello/$text" ] || fail "cmake --install left out $text"
done

# Owned by root; the files but the programs byte for byte as installed.
owners=$(dpkg-deb -c "$deb" | awk '$2 != "root/root" { print $2, $6 }')
[ -z "$owners" ] || fail "entries not owned by root/root: $owners"
while IFS= read -r file; do
  case $file in
    ./usr/bin/*) ;;
    *) cmp -s "$work/install/$file" "$work/deb/$file" || fail "$file differs from the installed one" ;;
  esac
done < <(cd "$work/deb" && find . -type f)

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = dravello ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
depends=$(field Depends)
for dep in qt6-qpa-plugins libqt6svg6 fonts-dejavu-extra libqt6widgets6 libc6; do
  [[ ", $depends" =~ ,\ $dep([ ,]|$) ]] || fail "Depends lacks $dep: $depends"
done

# Each program: hardened and stripped.
for program in Dravello dravello-cli; do
  elf=$work/deb/usr/bin/$program
  [ -f "$elf" ] || continue  # reported above
  dynamic=$(readelf -dW "$elf")
  segments=$(readelf -lW "$elf")
  sections=$(readelf -SW "$elf" | sed -n 's/^ *\[ *[0-9]*\] \([^ ]*\) .*/\1/p')
  symbols=$(readelf --dyn-syms -W "$elf")
  grep -Eq 'FLAGS_1.*\bPIE\b' <<<"$dynamic" || fail "$program is no position-independent executable"
  grep -q GNU_RELRO <<<"$segments" || fail "$program has no RELRO segment"
  grep -Eq '\(FLAGS\).*\bBIND_NOW\b|FLAGS_1.*\bNOW\b' <<<"$dynamic" || fail "$program is not bound at load time (BIND_NOW)"
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program has no stack protector"
  grep -Eq '__[a-z0-9_]+_chk\b' <<<"$(grep -v __stack_chk <<<"$symbols")" ||
    fail "$program calls no fortified function"
  for section in .symtab .comment .note; do
    grep -qxF "$section" <<<"$sections" && fail "$program keeps its $section section"
  done
  grep -q '^\.debug' <<<"$sections" && fail "$program keeps debug information"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s); the package holds:"
  dpkg-deb -c "$deb"
  exit 1
fi
echo "$(basename "$deb"): $(dpkg-deb -c "$deb" | grep -c '^-') files as installed, hardened and stripped"
