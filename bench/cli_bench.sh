#!/usr/bin/env bash
# Times dravello-cli beside simple peers on two generated databases, in one run, and prints the
# ratios against the speed and memory goals.
#
#   bash bench/cli_bench.sh [BUILD_DIR] [RUNS] [BEFORE_BUILD_DIR]
#
# BUILD_DIR (default: build) must hold bin/dravello-cli, bin/gen_bin_db and bin/gen_lookup_input;
# the script builds nothing. BEFORE_BUILD_DIR, when given, holds another build's
# bin/dravello-cli (an older commit), timed in the same run beside this one. The commands are
# timed in RUNS rounds (default 5), each command once a round in turn, with a warm cache; every
# output goes to /dev/null. Each time is shown as the mean and the best of its runs, and the goals
# are judged on the means. The inputs live in a temporary directory removed at the end.
#
# Four shapes of data: "short", the generator's default (about 78 bytes a line, 45% of lines without
# a bank, half of the card numbers found), "long" (--long-texts: about 104 bytes a line, long
# bank names and web addresses, 44% found), "distinct" (--distinct-texts: every line with a bank,
# a phone and a web address of its own, about 134 bytes a line, 44% found) and "real", the real
# database REAL_BINS (default ../shared/data/real_bins.csv.gz beside the repository, unpacked
# here; 44% found). SHAPES chooses (default "short long distinct real"; "real" is left out when
# the file is missing).
# Environment: LINES_DB (default 900000), LINES_LOOKUP (default 1000000), SEED (default 1),
# AWK (default mawk: the filter's peer and the script's own arithmetic), JOIN_AWK (default gawk,
# the faster awk at a hash join here: the lookup's peer).
set -euo pipefail

build=${1:-build}
runs=${2:-5}
before=${3:-}
bin="$build/bin"
cli="$bin/dravello-cli"
db_lines=${LINES_DB:-900000}
lookup_lines=${LINES_LOOKUP:-1000000}
seed=${SEED:-1}
awk_bin=${AWK:-mawk}
join_awk=${JOIN_AWK:-gawk}
shapes=${SHAPES:-short long distinct real}
real_bins=${REAL_BINS:-$(cd "$(dirname "$0")/.." && pwd)/../shared/data/real_bins.csv.gz}

for tool in "$cli" "$bin/gen_bin_db" "$bin/gen_lookup_input" ${before:+"$before/bin/dravello-cli"}; do
  if [[ ! -x $tool ]]; then
    echo "cli_bench: $tool is missing; build first (cmake --build ...)" >&2
    exit 1
  fi
done
for tool in "$awk_bin" "$join_awk"; do
  command -v "$tool" >/dev/null || { echo "cli_bench: $tool is not installed" >&2; exit 1; }
done
[[ -x /usr/bin/time ]] || { echo "cli_bench: /usr/bin/time is not installed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/dravello-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

source "$(dirname "$0")/best_of.sh"

div() { "$awk_bin" -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", a / b }'; }
# Peak resident memory of a command, in kilobytes.
peak_kb() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null |
    "$awk_bin" -F': ' '/Maximum resident set size/ { print $2 }'
}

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
  printf '  %-48s %7.2f  (goal %s %s)  %s\n' "$label" "$value" "$op" "$goal" "$verdict"
}

# Goals per shape: stats / wc -l, stats and lookup peak RSS / file, join / lookup, lookup / stats.
set_goals() {
  case $1 in
    short | long) goal_wc=1.3 goal_stats_rss=1.5 goal_lookup_rss=0.6 goal_join=20 goal_lookup=2 ;;
    distinct) goal_wc=1.5 goal_stats_rss=1.2 goal_lookup_rss=1.2 goal_join=30 goal_lookup=1.5 ;;
    real) goal_wc=2 goal_stats_rss=1.2 goal_lookup_rss=1.2 goal_join=30 goal_lookup=1.5 ;;
  esac
}

# bench_shape NAME FOUND_SHARE GENERATOR_OPTIONS... (for "real": the real database instead)
bench_shape() {
  local shape=$1 found_share=$2
  shift 2
  local db="$work/$shape.csv" cards="$work/$shape-cards.txt"
  set_goals "$shape"
  echo
  if [[ $shape == real ]]; then
    echo "== $shape: $real_bins, $lookup_lines card numbers, found share $found_share (seed $seed)"
    gzip -dc "$real_bins" >"$db"
  else
    echo "== $shape: $db_lines database lines ($*), $lookup_lines card numbers, found share" \
      "$found_share (seed $seed)"
    "$bin/gen_bin_db" --lines "$db_lines" --seed "$seed" "$@" --out "$db"
  fi
  "$bin/gen_lookup_input" --db "$db" --lines "$lookup_lines" --seed "$seed" \
    --found-share "$found_share" --out "$cards"
  local db_bytes
  db_bytes=$(stat -c %s "$db")
  cat "$db" "$cards" >/dev/null  # warm the cache

  awk_join() {
    "$join_awk" -F';' 'NR == FNR { db[$1] = $0; next }
                       substr($0, 1, 6) in db { print db[substr($0, 1, 6)] }' "$db" "$cards"
  }
  awk_filter() { "$awk_bin" -F';' 'index($2, "VISA") && $6 == "UNITED STATES"' "$db"; }

  echo "Database: $db_bytes bytes; result lines of the lookup: $("$cli" lookup --db "$db" "$cards" |
    wc -c) bytes; $runs rounds, each command once a round in turn, warm cache:"
  # The awks take seconds and hundreds of megabytes a run: they are timed in rounds of their
  # own, so that what they leave behind (a cold cache, memory the system has taken back) falls on
  # no run of the others.
  timed "$join_awk hash join" awk_join
  timed "$awk_bin VISA in UNITED STATES" awk_filter
  run_rounds
  timed "cat" 'cat "$db"'
  timed "wc -l" 'wc -l "$db"'
  timed "stats" '"$cli" stats --db "$db"'
  timed "lookup" '"$cli" lookup --db "$db" "$cards"'
  timed "filter VISA, US" '"$cli" filter --db "$db" --brand VISA --country "UNITED STATES"'
  local old="$before/bin/dravello-cli"
  if [[ -n $before ]]; then
    timed "before: stats" '"$old" stats --db "$db"'
    timed "before: lookup" '"$old" lookup --db "$db" "$cards"'
    timed "before: filter VISA, US" '"$old" filter --db "$db" --brand VISA --country "UNITED STATES"'
  fi
  run_rounds

  local stats_kb lookup_kb
  stats_kb=$(peak_kb "$cli" stats --db "$db")
  lookup_kb=$(peak_kb "$cli" lookup --db "$db" "$cards")
  printf '  %-40s %9d KB\n' "stats peak RSS" "$stats_kb" "lookup peak RSS" "$lookup_kb"
  if [[ -n $before ]]; then
    printf '  %-40s %9d KB\n' "before: stats peak RSS" "$(peak_kb "$old" stats --db "$db")" \
      "before: lookup peak RSS" "$(peak_kb "$old" lookup --db "$db" "$cards")"
  fi

  echo "Goals ($shape), on the mean times:"
  ratio "stats time / wc -l time" "$(div "${mean[stats]}" "${mean[wc -l]}")" "<=" "$goal_wc"
  ratio "stats peak RSS / file size" "$(div "$((stats_kb * 1024))" "$db_bytes")" "<=" \
    "$goal_stats_rss"
  ratio "$join_awk join time / lookup time" \
    "$(div "${mean[$join_awk hash join]}" "${mean[lookup]}")" ">=" "$goal_join"
  ratio "lookup time / stats time" "$(div "${mean[lookup]}" "${mean[stats]}")" "<=" "$goal_lookup"
  ratio "lookup peak RSS / file size" "$(div "$((lookup_kb * 1024))" "$db_bytes")" "<=" \
    "$goal_lookup_rss"
  ratio "$awk_bin filter time / filter time" \
    "$(div "${mean[$awk_bin VISA in UNITED STATES]}" "${mean[filter VISA, US]}")" ">=" 8
  ratio "filter time / stats time" "$(div "${mean[filter VISA, US]}" "${mean[stats]}")" "<=" 1.15
}

for shape in $shapes; do
  case $shape in
    short) bench_shape short 0.5 ;;
    long) bench_shape long 0.44 --long-texts ;;
    distinct) bench_shape distinct 0.44 --distinct-texts ;;
    real)
      if [[ -f $real_bins ]]; then
        bench_shape real 0.44
      else
        echo "cli_bench: $real_bins is missing: the real data is left out" >&2
      fi
      ;;
    *) echo "cli_bench: unknown shape $shape" >&2; exit 64 ;;
  esac
done
exit $fail
