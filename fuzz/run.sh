#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time each.
#
#   bash fuzz/run.sh BUILD_DIR SECONDS
#
# BUILD_DIR was configured with CXX=clang++ and -DDRAVELLO_FUZZ=ON (as `make fuzz` does) and
# built. Each target starts from a few seed inputs in a fresh temporary corpus; inputs that
# crash are kept in BUILD_DIR/fuzz-artifacts. Exits non-zero when a target finds a failure.
set -euo pipefail

build=${1:?usage: fuzz/run.sh BUILD_DIR SECONDS}
seconds=${2:?usage: fuzz/run.sh BUILD_DIR SECONDS}
bin="$build/bin"
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"

work=$(mktemp -d "${TMPDIR:-/tmp}/dravello-fuzz.XXXXXX")
# Fixture files that targets write (TMPDIR for them): in memory where the system offers it, as
# the configuration file's writes sync to disk.
fixtures="$work/tmp"
if [[ -d /dev/shm && -w /dev/shm ]]; then
  fixtures=$(mktemp -d /dev/shm/dravello-fuzz.XXXXXX)
fi
mkdir -p "$fixtures"
trap 'rm -rf "$work" "$fixtures"' EXIT

seed() {  # seed DIR NAME TEXT
  printf '%b' "$3" >"$1/$2"
}

status=0
for target in load_fuzz lookup_key_fuzz parallel_load_fuzz ini_fuzz import_fuzz csv_fuzz; do
  exe="$bin/$target"
  if [[ ! -x $exe ]]; then
    echo "fuzz/run.sh: $exe is missing; build $build first" >&2
    exit 1
  fi
  corpus="$work/$target"
  mkdir -p "$corpus"
  case $target in
    load_fuzz)
      seed "$corpus" heading 'BIN;BRAND;BANK;TYPE;LEVEL;COUNTRY;A2;A3;NUM;PHONE;URL\r\n'
      seed "$corpus" example '412921;Visa;First Example Bank ; credit;Gold;Ruritania;RT;RTA;0042;extra ten;eleven; and more  \r\n'
      seed "$corpus" forms '+00001;A\n$1E240;B;C\rx1e240;;;;;;;;;;x;y\n0X1E24\n-12345;bad\n'
      seed "$corpus" shapes '4129210;VISA;BANK\n41292199;A\n200000;;;;;;;;000;\n200000;dup\n'
      max_len=8192
      ;;
    parallel_load_fuzz)
      # The first byte chooses the threads, the second the piece size; the rest is the file.
      seed "$corpus" example '\x07\x03412921;Visa;First Example Bank ; credit;Gold;Ruritania;RT;RTA;0042;extra ten;eleven; and more  \r\n'
      seed "$corpus" forms '\x02\x01+00001;A\n$1E240;B;C\rx1e240;;;;;;;;;;x;y\n0X1E24\n-12345;bad\n200000;late\n'
      seed "$corpus" breaks '\x0f\x05\r\n\r\r\n\n\r4129210;VISA;BANK\n41292199;A\n200000;;;;;;;;000;\n200000;dup\r'
      seed "$corpus" nul '\x03\x02412921;A\r\x00\n412922;B'
      max_len=8192
      ;;
    ini_fuzz)
      # Byte 0 chooses the names, bytes 1 to 3 give the lengths of section, key and value.
      seed "$corpus" first-run '\x00\x06\x0b\x01BRANDSNumOfBrands1[BASE]\r\nKorvessa=bins_iso_demo.csv\r\n'
      seed "$corpus" replace '\x01\x00\x00\x03new[TYPE1]\r\n  NumOfTypes = "0x10" \r\nType1=All\r\n[TYPE2]\r\nType1=x'
      seed "$corpus" shapes '\x02\x01\x01\x01abc; top\n[a]\n\n; note\n[b]\rk=1\r[A]\nK=2\n=empty\n[]\nx'
      max_len=4096
      ;;
    import_fuzz)
      # The first byte says where the input is cut in two pieces; the rest is the list, read as
      # each layout.
      seed "$corpus" bin-list '\x30BIN,Brand,Type,Category,Issuer,IssuerPhone,IssuerUrl,isoCode2,isoCode3,CountryName\n411111,Visa,debit,Classic,"Bank, ""A""",+1,http://a,us,USA,United States\n41111122,Visa,credit,,B,,,DE,,\n'
      seed "$corpus" ranges '\x07iin_start,iin_end,number_length,number_luhn,scheme,brand,type,prepaid,country,bank_name,bank_logo,bank_url,bank_phone,bank_city\r\n000000,000150,16,TRUE,visa,,debit,,GB,All,,,,\r\n40000000,40009999,16,,visa,,,,GB,Wide,,,,\r\n400000,,16,,visa,,,,XK,Exact,,,,\r\n55000000,55000199,16,TRUE,mc,,debit,,zz,R,,,,\r'
      seed "$corpus" rows '\x02411111,Visa,debit,,Bank,,,US,USA,\n5500,,16,TRUE,mastercard,,debit,,GB,Short,,,,\n\xEF\xBB\xBF\x00'
      max_len=4096
      ;;
    csv_fuzz)
      # The first byte says where the text is cut, and whether it has a heading row and which
      # output the enrichment writes; the rest is the CSV.
      seed "$corpus" heading '\x04\xEF\xBB\xBFid,card,"merchant"\r\n1,411111******1111,"Shop, Inc"\r\n2,"4111 11\n22",x\n3,999999\r'
      seed "$corpus" plain '\x03411111,"say ""hi""",\n123456\r\n\r\n0000101,,\n'
      seed "$corpus" bad '\x02card\n"open\n41"1\n\x00'
      max_len=4096
      ;;
    lookup_key_fuzz)
      seed "$corpus" card '  4929123456781234'
      seed "$corpus" hex '$7a120'
      seed "$corpus" signed '-0X1E240'
      seed "$corpus" grouped '4929 1234 5678 9012'
      max_len=64
      ;;
  esac
  echo "== $target: $seconds s"
  if ! TMPDIR="$fixtures" "$exe" "$corpus" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
       -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
       2>"$work/$target.log"; then
    status=1
    echo "== $target FAILED; the input is in $artifacts, the log follows" >&2
    tail -n 60 "$work/$target.log" >&2
  else
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$work/$target.log" || true
  fi
done
exit $status
