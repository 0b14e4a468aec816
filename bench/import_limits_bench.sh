#!/usr/bin/env bash
# The importer on lists made to strain it, with its time and peak memory against the goals:
#   - 100,000 rows that each cover every BIN (000000,999999): at most 1 s;
#   - a list of about 1 GB (a 1,000,000-record database in the bin-list layout, written COPIES
#     times; 15 by default): peak memory at most the database written + 64 MB;
#   - one row with a 100 MB field: peak memory reported.
#
#   bash bench/import_limits_bench.sh [BUILD_DIR] [COPIES]
#
# BUILD_DIR (default: build) must hold bin/dravello-cli, bin/gen_bin_db and bin/gen_bin_list; the
# script builds nothing. CLI=path times another dravello-cli on the same lists. Peak memory is the
# maximum resident set size that /usr/bin/time reports. The lists live in a temporary directory
# (TMPDIR; it needs about 1.2 GB) removed at the end.
set -euo pipefail

build=${1:-build}
copies=${2:-15}
bin="$build/bin"
cli=${CLI:-$bin/dravello-cli}
for tool in "$cli" "$bin/gen_bin_db" "$bin/gen_bin_list"; do
  [[ -x $tool ]] || { echo "import_limits_bench: $tool is missing; build first" >&2; exit 1; }
done
[[ -x /usr/bin/time ]] || { echo "import_limits_bench: needs /usr/bin/time (package time)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/dravello-import-limits.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0

# run NAME LIST: one import to a file; prints wall seconds and peak MB, sets secs and peak_mb.
run() {
  local name=$1 list=$2
  /usr/bin/time -f '%e %M' -o "$work/time" "$cli" import "$list" -o "$work/out.csv" 2>"$work/err" ||
    { echo "  $name: import failed: $(head -c 300 "$work/err")"; status=1; }
  read -r secs peak_kb <"$work/time"
  peak_mb=$((peak_kb / 1024))
  out_mb=$(($(stat -c %s "$work/out.csv") / 1048576))
  printf '  %-44s %7.2f s  peak %6d MB  output %5d MB  input %5d MB\n' "$name" "$secs" \
    "$peak_mb" "$out_mb" $(($(stat -c %s "$list") / 1048576))
}

echo "1. 100,000 rows of 000000,999999"
{
  echo "iin_start,iin_end,number_length,number_luhn,scheme,brand,type,prepaid,country,bank_name,bank_logo,bank_url,bank_phone,bank_city"
  for ((i = 0; i < 100000; i++)); do echo "000000,999999,16,TRUE,visa,,debit,,GB,Bank $i,,,,"; done
} >"$work/whole_ranges.csv"
run "whole ranges" "$work/whole_ranges.csv"
if awk -v t="$secs" 'BEGIN { exit !(t <= 1) }'; then echo "  Goal <= 1 s: met"; else echo "  Goal <= 1 s: MISSED"; status=1; fi

echo "2. a 1,000,000-record database as a bin-list list, $copies times over"
"$bin/gen_bin_db" --lines 1000000 --seed 1 --out "$work/db.csv"
"$bin/gen_bin_list" --db "$work/db.csv" --out "$work/one.csv"
{
  cat "$work/one.csv"
  for ((i = 1; i < copies; i++)); do tail -n +2 "$work/one.csv"; done
} >"$work/big.csv"
rm -f "$work/one.csv" "$work/db.csv"
echo "  $(($(wc -l <"$work/big.csv") - 1)) rows"
run "large list" "$work/big.csv"
if ((peak_mb <= out_mb + 64)); then echo "  Goal peak <= output + 64 MB: met"; else echo "  Goal peak <= output + 64 MB: MISSED"; status=1; fi
rm -f "$work/big.csv"

echo "3. one row with a 100 MB field"
{
  echo "BIN,Brand,Type,Category,Issuer,IssuerPhone,IssuerUrl,isoCode2,isoCode3,CountryName"
  printf '411111,Visa,debit,,'
  head -c 104857600 /dev/zero | tr '\0' 'x'
  echo ',,,US,USA,United States'
} >"$work/field.csv"
run "100 MB field" "$work/field.csv"
exit $status
