#!/usr/bin/env bash
# dravello-cli for Windows under wine beside the Linux build, on the same generated files:
#   bash bench/wine_bench.sh [BUILD_DIR] [WINDOWS_BUILD_DIR] [RUNS]
# Builds nothing: BUILD_DIR (default build) must hold bin/dravello-cli, bin/gen_bin_db and
# bin/gen_lookup_input, WINDOWS_BUILD_DIR (default build-windows) bin/dravello-cli.exe and its wine
# prefix (make windows). Generates a 900,000-line database and 1,000,000 card numbers, checks that
# both programs write the same bytes for stats, lookup, filter, types and lists, and times each
# command, best of RUNS runs (default 5). Exit status 1 when an output differs.
set -euo pipefail
build=$(realpath "${1:-build}")
win_build=$(realpath "${2:-build-windows}")
runs=${3:-5}
source "$(dirname "$0")/best_of.sh"

export WINEPREFIX="$win_build/wine" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
native="$build/bin/dravello-cli"
windows=(wine "$win_build/bin/dravello-cli.exe")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bin/gen_bin_db" --lines 900000 --seed 7 --out db.csv
"$build/bin/gen_lookup_input" --db db.csv --lines 1000000 --seed 7 >cards.txt
wineserver --persistent=60 2>/dev/null || true  # keeps wine's server up between the runs

status=0
commands=("stats --db db.csv" "lookup --db db.csv cards.txt" "filter --db db.csv --brand VISA"
          "types --db db.csv" "lists --db db.csv")
for command in "${commands[@]}"; do
  read -r -a args <<<"$command"
  "$native" "${args[@]}" >native.out
  "${windows[@]}" "${args[@]}" >windows.out
  if cmp -s native.out windows.out; then
    echo "same output: $command ($(wc -c <native.out) bytes)"
  else
    echo "OUTPUTS DIFFER: $command"
    status=1
  fi
done

echo "best of $runs runs, $(wc -c <db.csv) bytes of database:"
best_of "native stats" "$native" stats --db db.csv
best_of "wine stats" "${windows[@]}" stats --db db.csv
best_of "native lookup of 1,000,000 lines" "$native" lookup --db db.csv cards.txt
best_of "wine lookup of 1,000,000 lines" "${windows[@]}" lookup --db db.csv cards.txt
best_of "native filter" "$native" filter --db db.csv --brand VISA
best_of "wine filter" "${windows[@]}" filter --db db.csv --brand VISA
best_of "wine start (--version)" "${windows[@]}" --version
exit $status
