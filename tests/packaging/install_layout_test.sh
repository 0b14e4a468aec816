#!/usr/bin/env bash
# Installs the build into a temporary root as the packages do (DESTDIR, prefix /usr) and checks
# the tree: exactly the expected files, the programs executable and nothing else, the icons PNGs
# of their sizes, the demo database and its configuration byte for byte, the desktop entry and the metainfo naming what
# is installed, every file the installed README links beside it, and the installed CLI answering
# with the project's version.
# Usage: install_layout_test.sh CMAKE BUILD_DIR SOURCE_DIR VERSION
set -uo pipefail
export LC_ALL=C.UTF-8  # the same sorting, character classes and messages under any locale
cmake=$1 build=$2 source=$3 version=$4
app_id=example.dravello.Dravello

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
if ! DESTDIR=$root "$cmake" --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi
usr=$root/usr

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# name (under /usr), mode: x for a program, - for a plain file.
expected=(
  "bin/Dravello x"
  "bin/dravello-cli x"
  "share/dravello/bins_iso_demo.csv -"
  "share/dravello/Dravello.ini -"
  "share/applications/$app_id.desktop -"
  "share/metainfo/$app_id.metainfo.xml -"
  "share/icons/hicolor/scalable/apps/$app_id.svg -"
  "share/icons/hicolor/48x48/apps/$app_id.png -"
  "share/icons/hicolor/128x128/apps/$app_id.png -"
  "share/man/man1/Dravello.1.gz -"
  "share/man/man1/dravello-cli.1.gz -"
  "share/bash-completion/completions/dravello-cli -"
  "share/doc/dravello/README.md -"
  "share/doc/dravello/changelog.gz -"
  "share/doc/dravello/LICENSE -"
  "share/doc/dravello/NOTICE -"
  "share/doc/dravello/LGPL-3 -"
  "share/doc/dravello/GPL-3 -"
  "share/doc/dravello/copyright -"
  "share/doc/dravello/docs/filter-page.png -"
  "share/doc/dravello/docs/bulk-lookup-page.png -"
  "share/doc/dravello/docs/bin-database-page.png -"
)

# Exactly these files, all under /usr.
want=$(for e in "${expected[@]}"; do echo "usr/${e% *}"; done | sort)
have=$(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
if [ "$want" != "$have" ]; then
  fail "installed files differ from the expected list (< expected, > installed):"
  diff <(echo "$want") <(echo "$have")
fi

for e in "${expected[@]}"; do
  name=${e% *} mode=${e#* }
  path=$usr/$name
  [ -f "$path" ] || continue  # reported above
  [ -s "$path" ] || fail "$name is empty"
  if [ "$mode" = x ]; then
    [ -x "$path" ] || fail "$name is not executable"
  else
    [ -x "$path" ] && fail "$name is executable"
  fi
  [ -r "$path" ] && [ "$(($(stat -c '%#a' "$path") & 0044))" -eq $((0044)) ] ||
    fail "$name cannot be read by everyone"
done
while IFS= read -r dir; do
  [ "$(stat -c '%a' "$dir")" = 755 ] || fail "folder ${dir#"$root"} has mode $(stat -c '%a' "$dir")"
done < <(find "$usr" -type d)

# Each PNG icon is a PNG of the size its folder names.
for size in 48 128; do
  png=$usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png
  [ -f "$png" ] || continue
  magic=$(od -An -tx1 -N8 "$png" | tr -d ' \n')
  [ "$magic" = 89504e470d0a1a0a ] || fail "$png is no PNG"
  read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$png")
  width=$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))
  height=$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))
  [ "$width x $height" = "$size x $size" ] || fail "$png is $width x $height, not $size x $size"
done

cmp -s "$source/data/bins_iso_demo.csv" "$usr/share/dravello/bins_iso_demo.csv" ||
  fail "the installed demo database differs from data/bins_iso_demo.csv"
cmp -s "$build/share/Dravello.ini" "$usr/share/dravello/Dravello.ini" ||
  fail "the installed configuration differs from the one the build made"

# The desktop entry starts an installed program and names the installed icon; the metainfo
# launches that entry and lists this version.
desktop=$usr/share/applications/$app_id.desktop
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
icon_name=$(sed -n 's/^Icon=//p' "$desktop")
[ -n "$exec_name" ] && [ -x "$usr/bin/$exec_name" ] || fail "Exec=$exec_name is not in /usr/bin"
[ "$icon_name" = "$app_id" ] || fail "Icon=$icon_name is not the installed icon $app_id"
metainfo=$usr/share/metainfo/$app_id.metainfo.xml
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $app_id.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo lacks release $version"

# Every file the installed README links (its pictures) is installed beside it.
readme=$usr/share/doc/dravello/README.md
while IFS= read -r link; do
  [ -e "$(dirname "$readme")/$link" ] || fail "the installed README links $link, which is not installed"
done < <(grep -oE '\]\([^)#:]+\)' "$readme" | sed -E 's/^\]\((.*)\)$/\1/')

# The installed CLI runs and reports the project's version.
cli_version=$("$usr/bin/dravello-cli" --version 2>&1)
[ "$cli_version" = "dravello-cli $version" ] || fail "dravello-cli --version said: $cli_version"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s); installed tree:"
  (cd "$root" && find . | sort)
  exit 1
fi
echo "install layout: ${#expected[@]} files in place"
