#!/usr/bin/env bash
# Renders the two manual pages as the package ships them (gzip'ed) and checks them: no troff or man
# warning, a NAME line whatis reads, their sections, and that they tell what the programs do:
# dravello-cli.1 a part for every subcommand the built program's --help lists, with each option
# of that subcommand's --help, and each exit status; Dravello.1 every option the built program's
# --help lists, every key of the README's Keyboard table and the data folder's files.
# Usage: man_pages_test.sh MAN_DIR CLI PROGRAM README
set -euo pipefail
export LC_ALL=C.UTF-8  # the same sorting, character classes and messages under any locale
man_dir=$1 cli=$2 program=$3 readme=$4

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The page as text, wide enough that no name is broken across lines.
render() { MANWIDTH=250 man -E UTF-8 -l "$1" 2>/dev/null || true; }
# The lines of one section (a heading at the left margin) of a rendered page.
part() { awk -v name="$1" '/^[^ ]/ { inside = ($0 == name); next } inside'; }
# The lines of one subsection (a heading indented by three) of a section.
subpart() { awk -v name="$1" '/^   [^ ]/ { inside = ($0 == "   " name); next } inside'; }
has() { grep -qF -- "$1"; }

check_page() {
  local page=$1 warnings
  shift
  [ -f "$page" ] || {
    fail "$page is missing"
    return
  }
  warnings=$(man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null || echo "man failed")
  [ -z "$warnings" ] || fail "$(basename "$page") renders with warnings: $warnings"
  lexgrog "$page" >/dev/null || fail "$(basename "$page") has no NAME line whatis can read"
  local text section
  text=$(render "$page")
  for section in "$@"; do
    grep -qx "$section" <<<"$text" || fail "$(basename "$page") has no section $section"
  done
}

# dravello-cli.1
cli_page=$man_dir/dravello-cli.1.gz
check_page "$cli_page" NAME SYNOPSIS DESCRIPTION OPTIONS SUBCOMMANDS "EXIT STATUS" FILES EXAMPLES \
  "SEE ALSO"
text=$(render "$cli_page")
top_help=$("$cli" --help)
subcommands=$(sed -n '/^Subcommands:$/,/^$/p' <<<"$top_help" | awk 'NR > 1 && NF { print $1 }')
[ -n "$subcommands" ] || fail "dravello-cli --help lists no subcommands"
synopsis=$(part SYNOPSIS <<<"$text")
subcommand_parts=$(part SUBCOMMANDS <<<"$text")
for sub in $subcommands; do
  has "dravello-cli $sub " <<<"$synopsis" || has "dravello-cli $sub"$'\n' <<<"$synopsis" ||
    fail "the synopsis has no line for $sub"
  sub_text=$(subpart "$sub" <<<"$subcommand_parts")
  [ -n "$sub_text" ] || {
    fail "SUBCOMMANDS has no part for $sub"
    continue
  }
  for option in $("$cli" "$sub" --help | sed -n '/^Options:$/,/^$/p' |
    sed -nE 's/^  ([^ ]+).*/\1/p' | tr ',' ' '); do
    grep -qE -- "(^|[ ,])$option( |,|$)" <<<"$sub_text" ||
      fail "the part of $sub does not name its option $option"
  done
done
for option in $(sed -n '/^Options:$/,/^$/p' <<<"$top_help" | sed -nE 's/^  ([^ ]+).*/\1/p' |
  tr ',' ' '); do
  part OPTIONS <<<"$text" | has "$option" || fail "OPTIONS does not name $option"
done
exit_statuses=$(grep -o '^Exit status: .*' <<<"$top_help" | grep -oE '(: |, )[0-9]+ ' | tr -dc '0-9\n')
[ -n "$exit_statuses" ] || fail "dravello-cli --help names no exit status"
for status in $exit_statuses; do
  part "EXIT STATUS" <<<"$text" | grep -qE "^ +$status( |$)" || fail "EXIT STATUS lacks $status"
done

# Dravello.1
program_page=$man_dir/Dravello.1.gz
check_page "$program_page" NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES "SEE ALSO"
text=$(render "$program_page")
keys=$(part KEYS <<<"$text")
readme_keys=$(sed -n '/^## Keyboard$/,/^## /p' "$readme" | awk -F'|' '/^\| / && $2 !~ /Key|---/ { print $2 }')
[ -n "$readme_keys" ] || fail "the README's Keyboard table lists no keys"
while IFS= read -r row; do
  IFS=, read -ra row_keys <<<"$row"
  for key in "${row_keys[@]}"; do
    key=$(sed -E 's/^ *(or )?//; s/ *$//' <<<"$key")
    grep -qwF -- "$key" <<<"$keys" || fail "KEYS lacks the README's key \"$key\""
  done
done <<<"$readme_keys"
files=$(part FILES <<<"$text")
for name in Dravello.ini bins_iso_demo.csv "~/.local/share/Dravello" "[BASE]" Korvessa; do
  has "$name" <<<"$files" || fail "FILES does not name $name"
done
# Dravello --help prints without a window; its option lines ("  -h, --help  print ...") name
# what OPTIONS must.
if program_help=$(timeout 20 "$program" --help); then
  program_options=$(grep -E '^ +-' <<<"$program_help" | sed -E 's/^ +//; s/   .*//' | tr ',' '\n' |
    sed 's/^ *//; s/ .*//' | sed '/^$/d')
  [ -n "$program_options" ] || fail "Dravello --help lists no options"
  for option in $program_options; do
    part OPTIONS <<<"$text" | grep -qE -- "(^|[ ,])$option( |,|$)" ||
      fail "OPTIONS lacks $option, which Dravello --help lists"
  done
else
  fail "Dravello --help failed"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "manual pages: dravello-cli.1 ($(wc -w <<<"$subcommands") subcommands), Dravello.1"
