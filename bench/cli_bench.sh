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
# AWK (default mawk: the filter's peer and the script's own arithmetic), JOIN_AWK (default gawk,
# the faster awk at a hash join here: the lookup's peer).
set -euo pipefail

build=${1:-build}
runs=${2:-5}
bin="$build/bin"
cli="$bin/dravello-cli"
db_lines=${LINES_DB:-900000}
lookup_lines=${LINES_LOOKUP:-1000000}
seed=${SEED:-1}
awk_bin=${AWK:-mawk}
join_awk=${JOIN_AWK:-gawk}

for tool in "$cli" "$bin/gen_bin_db" "$bin/gen_lookup_input"; do
  if [[ ! -x $tool ]]; then
    echo "cli_bench: $tool is missing; build first (cmake --build $build)" >&2
    exit 1
  fi
done
for tool in "$awk_bin" "$join_awk"; do
  command -v "$tool" >/dev/null || { echo "cli_bench: $tool is not installed" >&2; exit 1; }
done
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

source "$(dirname "$0")/best_of.sh"

awk_join() {
  "$join_awk" -F';' 'NR == FNR { db[$1] = $0; next }
                     substr($0, 1, 6) in db { print db[substr($0, 1, 6)] }' "$db" "$cards"
}
awk_filter() { "$awk_bin" -F';' 'index($2, "VISA") && $6 == "UNITED STATES"' "$db"; }

echo "Database: $db_lines lines, $db_bytes bytes; best of $runs runs, warm cache:"
best_of "wc -l" wc -l "$db"
best_of "dravello-cli stats" "$cli" stats --db "$db"
best_of "$join_awk hash join" awk_join
best_of "dravello-cli lookup" "$cli" lookup --db "$db" "$cards"
best_of "$awk_bin VISA in UNITED STATES" awk_filter
best_of "dravello-cli filter VISA, US" "$cli" filter --db "$db" --brand VISA --country "UNITED STATES"

rss_kb=$(/usr/bin/time -v "$cli" stats --db "$db" 2>&1 >/dev/null |
  "$awk_bin" -F': ' '/Maximum resident set size/ { print $2 }')
printf '  %-40s %9d KB\n' "dravello-cli stats peak RSS" "$rss_kb"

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
ratio "stats time / wc -l time" "$(div "${best[dravello-cli stats]}" "${best[wc -l]}")" "<=" 2
ratio "stats peak RSS / file size" "$(div "$((rss_kb * 1024))" "$db_bytes")" "<=" 1.5
ratio "$join_awk join time / lookup time" \
  "$(div "${best[$join_awk hash join]}" "${best[dravello-cli lookup]}")" ">=" 15
ratio "$awk_bin filter time / filter time" \
  "$(div "${best[$awk_bin VISA in UNITED STATES]}" "${best[dravello-cli filter VISA, US]}")" ">=" 8
exit $fail
