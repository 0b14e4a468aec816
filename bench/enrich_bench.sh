#!/usr/bin/env bash
# Times dravello-cli enrich beside Miller's join and wc -l on a CSV of card transactions, in one
# run, and prints the ratios against the speed and memory goals.
#
#   bash bench/enrich_bench.sh [BUILD_DIR] [RUNS] [DATABASE]
#
# BUILD_DIR (default: build) must hold bin/dravello-cli, bin/gen_bin_db and bin/gen_transactions;
# the script builds nothing. DATABASE is the database to enrich with: by default the real data
# REAL_BINS (default ../shared/data/real_bins.csv.gz beside the repository) when it is there
# (unpacked into the temporary directory), else a generated one. The transactions (ROWS, default
# 1000000: masked card numbers, quoted merchant names with commas, 85% of the BINs found) are
# generated from it. The commands are timed in RUNS rounds (default 5), each once a round in turn,
# warm cache, output to /dev/null; the goals are judged on the means. Miller's peer adds the
# six-digit key with put and joins the database on it (the database given a heading row, outside
# the timing). Environment: REAL_BINS, ROWS, SEED (default 1), MLR (default mlr).
set -euo pipefail

build=${1:-build}
runs=${2:-5}
db_arg=${3:-}
bin="$build/bin"
cli="$bin/dravello-cli"
rows=${ROWS:-1000000}
seed=${SEED:-1}
mlr_bin=${MLR:-mlr}
real=${REAL_BINS:-$(cd "$(dirname "$0")/.." && pwd)/../shared/data/real_bins.csv.gz}

for tool in "$cli" "$bin/gen_bin_db" "$bin/gen_transactions"; do
  [[ -x $tool ]] || { echo "enrich_bench: $tool is missing; build first" >&2; exit 1; }
done
command -v "$mlr_bin" >/dev/null || { echo "enrich_bench: $mlr_bin is not installed" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "enrich_bench: /usr/bin/time is not installed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/dravello-enrich-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/best_of.sh"

div() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", a / b }'; }
peak_kb() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ { print $2 }'; }
fail=0
ratio() {  # ratio LABEL VALUE GOAL_OP GOAL
  local verdict=met
  awk -v v="$2" -v g="$4" -v op="$3" 'BEGIN { exit !((op == "<=") ? (v <= g) : (v >= g)) }' ||
    { verdict=MISSED; fail=1; }
  printf '  %-48s %8.2f  (goal %s %s)  %s\n' "$1" "$2" "$3" "$4" "$verdict"
}

db="$work/bins.csv"
if [[ -n $db_arg ]]; then
  cp "$db_arg" "$db"
elif [[ -f $real ]]; then
  zcat "$real" >"$db"
else
  "$bin/gen_bin_db" --lines 900000 --seed "$seed" --out "$db"
fi
csv="$work/transactions.csv"
"$bin/gen_transactions" --db "$db" --rows "$rows" --seed "$seed" --out "$csv"
# Miller's left file: the database with a heading row, semicolons as they are.
{
  echo "bin;brand;bank;type1;type2;country;country_a2;country_a3;country_numeric;bank_phone;bank_url"
  cat "$db"
} >"$work/bins-heading.csv"
cat "$db" "$csv" >/dev/null  # warm the cache

echo "== $rows transactions ($(stat -c %s "$csv") bytes), database $(wc -l <"$db") lines" \
  "($(stat -c %s "$db") bytes); $runs rounds, each command once a round in turn, warm cache:"
mlr_join() {
  "$mlr_bin" --icsv --ocsv put -S '$bin = substr($card, 0, 5)' \
    then join --ul -j bin --ifs ';' -f "$work/bins-heading.csv" "$csv"
}
timed "miller join" mlr_join
run_rounds
timed "wc -l" 'wc -l "$csv"'
timed "enrich" '"$cli" enrich --db "$db" "$csv" 2>/dev/null'
timed "enrich --format json" '"$cli" enrich --db "$db" --format json "$csv" 2>/dev/null'
timed "stats (the database load alone)" '"$cli" stats --db "$db"'
run_rounds

enrich_kb=$(peak_kb "$cli" enrich --db "$db" "$csv")
stats_kb=$(peak_kb "$cli" stats --db "$db")
printf '  %-40s %9d KB\n' "enrich peak RSS" "$enrich_kb" "stats peak RSS" "$stats_kb"
echo "Enriched: $("$cli" enrich --db "$db" "$csv" 2>&1 >/dev/null)"

echo "Goals, on the mean times:"
ratio "miller join time / enrich time" "$(div "${mean[miller join]}" "${mean[enrich]}")" ">=" 20
ratio "enrich time / wc -l time" "$(div "${mean[enrich]}" "${mean[wc -l]}")" "<=" 10
ratio "enrich peak RSS - stats peak RSS (MB)" "$(div "$((enrich_kb - stats_kb))" 1024)" "<=" 16
exit $fail
