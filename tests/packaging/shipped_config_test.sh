#!/usr/bin/env bash
# The configuration shipped with the demo database: [BASE] names the demo, and the rest is
# exactly what `dravello-cli lists` prints for the demo's records (so it follows the data), with
# the demo's brands in it. The build folder gets it beside the program only where no Dravello.ini
# is: one that is there is kept byte for byte.
# Usage: shipped_config_test.sh CLI DEMO_DB SHIPPED_INI CMAKE PLACE_SCRIPT BUILD_BIN_DIR
set -uo pipefail
export LC_ALL=C.UTF-8  # the same sorting, character classes and messages under any locale
cli=$1 demo=$2 shipped=$3 cmake=$4 place=$5 bin=$6

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The lists, re-made from the data now.
printf '[BASE]\r\nKorvessa=bins_iso_demo.csv\r\n' >"$work/expected"
"$cli" lists --db "$demo" >>"$work/expected" || fail "dravello-cli lists failed"
cmp "$work/expected" "$shipped" || fail "the shipped configuration is not the demo's lists"

# A few entries, as a person would look for them.
for line in '[BRANDS]' 'Brand1=All' 'Brand2=AMERICAN EXPRESS' '[TYPE1]' 'Type1=All' '[TYPE2]'; do
  grep -qxF "$line"$'\r' "$shipped" || fail "no line \"$line\" in the shipped configuration"
done
count=$(grep -a '^NumOfBrands=' "$shipped" | tr -d '\r' | cut -d= -f2)
[ "${count:-0}" -gt 10 ] || fail "NumOfBrands=$count: the demo has more brands than that"
[ "$(grep -ac '^Brand[0-9]*=' "$shipped")" = "$count" ] || fail "NumOfBrands is not the entries"

# The build folder has one beside the program.
[ -f "$bin/Dravello.ini" ] || fail "no Dravello.ini beside the program in the build folder"

# Placing: made where none is, kept where one is.
"$cmake" -DSOURCE="$shipped" -DTARGET="$work/Dravello.ini" -P "$place" || fail "placing failed"
cmp -s "$shipped" "$work/Dravello.ini" || fail "the placed configuration is not the shipped one"
printf '[BASE]\r\nKorvessa=mine.csv\r\n' >"$work/Dravello.ini"
cp "$work/Dravello.ini" "$work/mine"
"$cmake" -DSOURCE="$shipped" -DTARGET="$work/Dravello.ini" -P "$place" || fail "placing failed"
cmp -s "$work/mine" "$work/Dravello.ini" || fail "an existing Dravello.ini was replaced"
[ "$(ls "$work")" = "$(printf 'Dravello.ini\nexpected\nmine')" ] || fail "placing left files behind"

[ $failures -eq 0 ] && echo "shipped configuration: as the data gives it"
exit $((failures > 0))
