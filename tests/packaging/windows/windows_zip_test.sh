#!/usr/bin/env bash
# Usage: windows_zip_test.sh CPACK CPACK_CONFIG WORK_DIR VERSION NM WINE (WINEPREFIX set)
set -euo pipefail
cpack=$1 config=$2 work=$3 version=$4 nm=$5 wine=$6
name=dravello-$version-windows-x86_64
rm -rf "$work"
mkdir -p "$work"
"$cpack" --config "$config" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
zip="$work/$name.zip"
[ -f "$zip" ] || { echo "cpack made no $name.zip" >&2; exit 1; }
unzip -q "$zip" -d "$work/unpacked"
dir="$work/unpacked/$name"

expected="Dravello.exe
Dravello.ini
GPL-3
LGPL-3
LICENSE
NOTICE
NOTICE-windows.txt
QT-SOURCE.txt
Qt6Core.dll
Qt6Gui.dll
Qt6Widgets.dll
README.md
bins_iso_demo.csv
dravello-cli.exe
gcc-copyright.txt
libcsv-COPYING.LESSER.txt
libcsv.dll
libgcc_s_seh-1.dll
libstdc++-6.dll
libwinpthread-1.dll
mingw-w64-copyright.txt
platforms/qwindows.dll
styles/qwindowsvistastyle.dll"
actual=$(cd "$dir" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  echo "The zip holds other files than expected:" >&2
  diff <(echo "$expected") <(echo "$actual") >&2 || true
  exit 1
fi

# Stripped: no symbol table, no debug sections.
status=0
while IFS= read -r file; do
  if [ -n "$("$nm" "$file" 2>/dev/null | head -n 1)" ]; then
    echo "not stripped: ${file#"$dir"/}" >&2
    status=1
  fi
done < <(find "$dir" -name '*.dll' -o -name '*.exe')
[ "$status" = 0 ] || exit 1

grep -q "qt6-base $(dpkg-query -W -f='${Version}' qt6-base-dev)" "$dir/QT-SOURCE.txt" ||
  { echo "QT-SOURCE.txt does not name the qt6-base source package" >&2; exit 1; }

# The programs start from the unpacked folder with no PATH of ours: every DLL they need is there.
unset WINEPATH
cd "$dir"
out=$(timeout 120 "$wine" Dravello.exe --version | tr -d '\r')
[ "$out" = "Dravello $version" ] || { echo "Dravello.exe --version said: $out" >&2; exit 1; }
lists=$(timeout 120 "$wine" dravello-cli.exe lists --db bins_iso_demo.csv | tr -d '\r')
# The configuration shipped beside the database lists what the database holds.
while IFS= read -r line; do
  grep -qxF "$line" <(tr -d '\r' <Dravello.ini) ||
    { echo "Dravello.ini lacks the line $line of dravello-cli lists" >&2; exit 1; }
done <<<"$lists"
echo "windows zip: $(wc -c <"$zip") bytes, $(echo "$actual" | wc -l) files"
