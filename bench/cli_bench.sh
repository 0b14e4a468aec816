#!/usr/bin/env bash
# Times dravello-cli beside simple peers on one generated database, in one run, and prints the
# ratios against the speed and memory goals.
#
#   bash bench/cli_bench.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR (default: build) must hold bin/dravello-cli, bin/gen_bin_db and bin/gen_lookup_input;
# the script builds nothing. Each time is the best of RUNS runs (default 5) with a warm cache;
# every output goes to /dev/null. The inputs live in a temporary directory removed at the end.
# Environment: LINES_DB (default 900000), LINES_LOOKUP (default 1000000), SEED (default 1),
# AWK (default mawk).
set -euo pipefail

build=${1:-build}
runs=${2:-5}
bin="$build/bin"
cli="$bin/dravello-cli"
db_lines=${LINES_DB:-900000}
lookup_lines=${LINES_LOOKUP:-1000000}
seed=${SEED:-1}
awk_bin=${AWK:-mawk}

for tool in "$cli" "$bin/gen_bin_db" "$bin/gen_lookup_input"; do
  if [[ ! -x $tool ]]; then
    echo "cli_bench: $tool is missing; build first (cmake --build $build)" >&2
    exit 1
  fi
done
command -v "$awk_bin" >/dev/null || { echo "cli_bench: $awk_bin is not installed" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "cli_bench: /usr/bin/time is not installed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/dravello-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
db="$work/bins.csv"
cards="$work/cards.txt"

echo "Generating $db_lines database lines and $lookup_lines card numbers (seed $seed) ..."
"$bin/gen_bin_db" --lines "$db_lines" --seed "$seed" --out "$db"
"$bin/gen_lookup_input" --db "$db" --lines "$lookup_lines" --seed "$seed" --out "$cards"
db_bytes=$(stat -c %s "$db")
cat "$db" "$cards" >/dev/null  # warm the cache

# best_of NAME COMMAND...: runs the command $runs times (output to /dev/null) and records the
# shortest wall time in seconds in best[NAME].
declare -A best
best_of() {
  local name=$1
  shift
  local shortest="" start end t i
  for ((i = 0; i < runs; i++)); do
    start=$EPOCHREALTIME
    "$@" >/dev/null
    end=$EPOCHREALTIME
    t=$("$awk_bin" -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
    if [[ -z $shortest ]] || "$awk_bin" -v t="$t" -v s="$shortest" 'BEGIN { exit !(t < s) }'; then
      shortest=$t
    fi
  done
  best[$name]=$shortest
  printf '  %-34s %9.3f s\n' "$name" "$shortest"
}

awk_join() {
  "$awk_bin" -F';' 'NR == FNR { line[$1] = $0; next }
                    { key = substr($0, 1, 6); if (key in line) print line[key] }' "$db" "$cards"
}
awk_rewrite() { "$awk_bin" -F';' -v OFS=';' '{ $2 = "X" } 1' "$db"; }

echo "Database: $db_lines lines, $db_bytes bytes; best of $runs runs, warm cache:"
best_of "wc -l" wc -l "$db"
best_of "dravello-cli stats" "$cli" stats --db "$db"
best_of "$awk_bin hash join" awk_join
best_of "dravello-cli lookup" "$cli" lookup --db "$db" "$cards"
best_of "$awk_bin rewrite of column 2" awk_rewrite
best_of "dravello-cli filter (all All)" "$cli" filter --db "$db"

rss_kb=$(/usr/bin/time -v "$cli" stats --db "$db" 2>&1 >/dev/null |
  "$awk_bin" -F': ' '/Maximum resident set size/ { print $2 }')
printf '  %-34s %9d KB\n' "dravello-cli stats peak RSS" "$rss_kb"

echo "Goals:"
fail=0
# ratio LABEL VALUE GOAL_OP GOAL
ratio() {
  local label=$1 value=$2 op=$3 goal=$4 verdict
  if "$awk_bin" -v v="$value" -v g="$goal" -v op="$op" \
    'BEGIN { exit !((op == "<=") ? (v <= g) : (v >= g)) }'; then
    verdict=met
  else
    verdict=MISSED
    fail=1
  fi
  printf '  %-44s %7.2f  (goal %s %s)  %s\n' "$label" "$value" "$op" "$goal" "$verdict"
}
div() { "$awk_bin" -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", a / b }'; }
ratio "stats time / wc -l time" "$(div "${best[dravello-cli stats]}" "${best[wc -l]}")" "<=" 3
ratio "stats peak RSS / file size" "$(div "$((rss_kb * 1024))" "$db_bytes")" "<=" 2.5
ratio "awk join time / lookup time" \
  "$(div "${best[$awk_bin hash join]}" "${best[dravello-cli lookup]}")" ">=" 25
ratio "awk rewrite time / filter time" \
  "$(div "${best[$awk_bin rewrite of column 2]}" "${best[dravello-cli filter (all All)]}")" ">=" 10
exit $fail
