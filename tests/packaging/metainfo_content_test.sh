#!/usr/bin/env bash
# Checks what the AppStream metainfo tells against its sources: no address that cannot be
# reached (every URL https, of no name reserved for examples or tests: software centres fetch
# them, and the validator fails on one that answers nothing); each screenshot, if it has any,
# one of the README's pictures with the README's caption, an address ending in the picture's
# docs/ name and the picture's own size, the first one the default; and a release of this
# version on the day of the changelog's latest entry.
# Usage: metainfo_content_test.sh METAINFO README CHANGELOG SOURCE_DIR VERSION
set -euo pipefail
export LC_ALL=C.UTF-8  # the same sorting, character classes and messages under any locale
metainfo=$1 readme=$2 changelog=$3 source=$4 version=$5

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The screenshots as lines "TYPE|CAPTION|WIDTH|HEIGHT|URL".
screenshots=$(awk '
  /<screenshot[ >]/ { type = "-"; if (match($0, /type="[^"]*"/)) type = substr($0, RSTART + 6, RLENGTH - 7) }
  /<caption>/ { caption = $0; sub(/.*<caption>/, "", caption); sub(/<\/caption>.*/, "", caption) }
  /<image / {
    w = $0; sub(/.*width="/, "", w); sub(/".*/, "", w)
    h = $0; sub(/.*height="/, "", h); sub(/".*/, "", h)
    url = $0; sub(/.*<image [^>]*>/, "", url); sub(/<\/image>.*/, "", url)
  }
  /<\/screenshot>/ { print type "|" caption "|" w "|" h "|" url }
' "$metainfo")
pictures=$(grep -oE '!\[[^]]*\]\(docs/[^)]*\.png\)' "$readme" || true)
[ -n "$pictures" ] || fail "the README shows no pictures of docs/"

# Every address: https, on a name that can exist (RFC 2606 and 6761 keep .example, .test,
# .invalid, .localhost and example.com, .net, .org for examples).
urls=$(grep -oE '(https?|ftp)://[^<>" ]*' "$metainfo" || true)
while IFS= read -r url; do
  [ -n "$url" ] || continue
  host=$(sed -E 's|^[a-z]+://([^/:]*).*|\1|' <<<"$url")
  [[ $url == https://* ]] || fail "$url is not an https address"
  [[ $host =~ (^|\.)(example|test|invalid|localhost)$ || $host =~ (^|\.)example\.(com|net|org)$ ]] &&
    fail "$url is a placeholder: nothing answers at $host"
done <<<"$urls"

# The screenshots, where there are any, show the README's pictures.
first=1
while IFS= read -r shot; do
  [ -n "$shot" ] || continue
  IFS='|' read -r type caption width height url <<<"$shot"
  picture=$(grep -F "![$caption](" <<<"$pictures" || true)
  if [ -z "$picture" ]; then
    fail "the screenshot \"$caption\" ($url) is none of the README's pictures"
    continue
  fi
  file=$(sed -E 's/.*\((docs\/[^)]*)\)$/\1/' <<<"$picture")
  [[ $url == https://*/"$file" ]] || fail "the screenshot of $file is at $url"
  read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$source/$file")
  png_size="$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))x$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))"
  [ "${width}x$height" = "$png_size" ] || fail "the screenshot of $file says ${width}x$height, the picture is $png_size"
  if [ "$first" = 1 ]; then
    [ "$type" = default ] || fail "the first screenshot ($file) is not the default"
  else
    [ "$type" != default ] || fail "the screenshot of $file is a second default"
  fi
  first=0
done <<<"$screenshots"

# The release: this version, on the day of the changelog's latest entry, which is this version.
top=$(head -n 1 "$changelog")
[[ $top == "dravello ($version) "* ]] || fail "the changelog's latest entry is $top, not $version"
stamp=$(sed -n 's/^ -- .*>  //p' "$changelog" | head -n 1)
day=$(date -u -d "$stamp" +%F) || fail "the changelog's date \"$stamp\" cannot be read"
grep -q "<release version=\"$version\" date=\"$day\"" "$metainfo" ||
  fail "the metainfo has no release $version of $day (the changelog's day)"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
shots=$(grep -c . <<<"$screenshots" || true)
echo "metainfo: $(grep -c . <<<"$urls" || true) addresses, $shots screenshots of the README's pictures," \
  "release $version of $day"
