#!/usr/bin/env bash
# Times dravello-cli import on the real BIN data rewritten in the bin-list layout, and prints the
# figure against the goal (at most 1 s).
#
#   bash bench/import_bench.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR (default: build) must hold bin/dravello-cli and bin/gen_bin_list; the script builds
# nothing. REAL_BINS (default: ../shared/data/real_bins.csv.gz beside the repository) is the
# gzipped database file that gen_bin_list rewrites. Each time is the best of RUNS runs (default
# 5) with a warm cache. The files live in a temporary directory removed at the end.
set -euo pipefail

build=${1:-build}
runs=${2:-5}
bin="$build/bin"
cli="$bin/dravello-cli"
repo=$(cd "$(dirname "$0")/.." && pwd)
real_bins=${REAL_BINS:-$repo/../shared/data/real_bins.csv.gz}

for tool in "$cli" "$bin/gen_bin_list"; do
  if [[ ! -x $tool ]]; then
    echo "import_bench: $tool is missing; build first (cmake --build $build)" >&2
    exit 1
  fi
done
[[ -r $real_bins ]] || { echo "import_bench: $real_bins is missing; set REAL_BINS" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/dravello-import-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
list="$work/bin_list.csv"
out="$work/bins.csv"

gzip -dc "$real_bins" >"$work/real_bins.csv"
"$bin/gen_bin_list" --db "$work/real_bins.csv" --out "$list"
rows=$(($(wc -l <"$list") - 1))
cat "$list" >/dev/null  # warm the cache

source "$(dirname "$0")/best_of.sh"

to_file() { "$cli" import "$list" -o "$out" 2>/dev/null; }
to_null() { "$cli" import "$list" >/dev/null 2>&1; }

echo "List: $rows rows of the bin-list layout, $(stat -c %s "$list") bytes; best of $runs runs:"
best_of "dravello-cli import LIST -o OUT" to_file
best_of "dravello-cli import LIST >/dev/null" to_null
echo "Summary of the last import:"
"$cli" import "$list" -o "$out" 2>&1 | sed 's/^/  /'
echo "dravello-cli stats of the result:"
"$cli" stats --db "$out" | sed 's/^/  /'

if awk -v t="${best[dravello-cli import LIST -o OUT]}" 'BEGIN { exit !(t <= 1) }'; then
  echo "Goal: import of $rows rows <= 1 s: met"
else
  echo "Goal: import of $rows rows <= 1 s: MISSED"
  exit 1
fi
