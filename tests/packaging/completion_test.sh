#!/usr/bin/env bash
# Completes dravello-cli command lines with the built bash completion, as bash does on Tab, and
# checks the words offered against what the built program's --help lists: its subcommands, each
# subcommand's options, the choices of a value that has them, nothing for a text or a number, and
# file names for any other value (FILE, OUT, INPUT, ...) and positional.
# Usage: completion_test.sh CLI COMPLETION
set -euo pipefail
export LC_ALL=C.UTF-8  # the same sorting, character classes and messages under any locale
cli=$1 completion=$2

# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion
# shellcheck source=/dev/null
source "$completion"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/folder"
touch "$work/bins.csv" "$work/bank list.txt"
cd "$work"
files=$(printf '%s\n' "bank list.txt" bins.csv folder)

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The words offered for the command line WORD... (its last word the one being completed, split as
# bash splits it: "--db=x" is "--db" "=" "x"), one a line, sorted.
offered() {
  COMP_WORDS=(dravello-cli "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _dravello_cli dravello-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort
}

expect() {
  local want=$1 got
  shift
  got=$(offered "$@")
  [ "$got" = "$want" ] || fail "dravello-cli $* offered [${got//$'\n'/ }], not [${want//$'\n'/ }]"
}

# What --help lists: the entries of one section, each as its name (or names: "-o,--output") and
# the placeholder of its value, if it takes one.
section() {
  sed -n "/^$1:\$/,/^\$/p" | sed -nE 's/^  ([^ ]+)( ([^ ]+))?( [^ ]+)*(  .*)?$/\1 \3/p'
}
words() { tr ' ,' '\n\n' | sed '/^$/d' | sort; }

top_help=$("$cli" --help)
subcommands=$(section Subcommands <<<"$top_help" | awk '{ print $1 }' | sort)
[ -n "$subcommands" ] || fail "dravello-cli --help lists no subcommands"
expect "$subcommands" ''
expect "$(section Options <<<"$top_help" | awk '{ print $1 }' | words)" -
expect "$(grep '^st' <<<"$subcommands")" st

for sub in $subcommands; do
  help=$("$cli" "$sub" --help)
  options=$(section Options <<<"$help")
  expect "$(awk '{ print $1 }' <<<"$options" | words)" "$sub" -
  # Each option's value: files, choices or nothing, by the placeholder --help shows.
  while read -r names value; do
    [ -n "$value" ] && [ "$value" != REQUIRED ] || continue
    for name in ${names//,/ }; do
      case $value in
        *\{*\}) want=$(sed 's/.*{\(.*\)}/\1/' <<<"$value" | words) ;;
        TEXT | *_TEXT | N | NUMBER | INT | UINT | COUNT | SECONDS) want= ;;
        *) want=$files ;;
      esac
      expect "$want" "$sub" "$name" ''
    done
  done <<<"$options"
  # The positional: files for an INPUT, nothing else.
  positional=$(section Positionals <<<"$help" | awk 'NR == 1 { print $1 }')
  case $positional in
    "" | TEXT | *_TEXT | N | NUMBER | INT | UINT | COUNT | SECONDS) expect "" "$sub" '' ;;
    *) expect "$files" "$sub" '' ;;
  esac
done

# Some lines as a person types them.
expect "bins.csv" lookup --db bi
expect "bins.csv" lookup --db = bi
expect "folder" import -o fo
expect "ranges" import --format r
expect "$(section Options <<<"$("$cli" lookup --help)" | awk '{ print $1 }' | words)" \
  lookup --db bins.csv -
expect "" filter --brand ''

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "completion: $(wc -w <<<"$subcommands") subcommands, their options and values as --help lists them"
