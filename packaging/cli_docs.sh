#!/usr/bin/env bash
# Writes dravello-cli's manual page and its bash completion from what the built program's --help
# says, so that both name every subcommand and option it has:
#   - the manual page is MAN_TEMPLATE with its marker lines (`.\" generated: PART`) replaced: the
#     synopsis, the description, the program's options, one part per subcommand (its usage, its
#     positionals and options, its notes) and the exit status;
#   - the completion is COMPLETION_TEMPLATE with its marker line (`# generated: tables`) replaced
#     by the word lists: the subcommands, each one's options, and what follows an option or stands
#     as a positional. A value with a list of choices ({a,b}) completes those, a text or a number
#     (TEXT, BIN_TEXT, N, COUNT, ...) nothing, and any other (FILE, OUT, INPUT, INI, ...) file
#     names.
# Usage: cli_docs.sh CLI MAN_TEMPLATE COMPLETION_TEMPLATE MAN_OUT COMPLETION_OUT
set -euo pipefail
export LC_ALL=C.UTF-8  # the same sorting, character classes and messages under any locale

cli=$1 man_template=$2 completion_template=$3 man_out=$4 completion_out=$5

# Reads a help text on stdin and prints its parts, one a line, fields split by the unit separator
# (\037, as empty fields must stay fields):
#   D text                              a line of the description (before "Usage:")
#   U usage                             the usage, without "Usage: "
#   E section names value flags text    an entry of a section ("Options", "Positionals",
#                                       "Subcommands"): names as "-o,--output", the value's
#                                       placeholder ("OUT", "LAYOUT:{auto,ranges}"), flags
#                                       "required" and "repeated" joined by spaces
#   F text                              a line of the notes after the sections
parse_help() {
  awk '
    BEGIN { state = "description"; OFS = "\037" }
    function flush() {
      if (have) print "E", section, names, value, flags, text
      have = 0
    }
    state == "description" && /^Usage: / { print "U", substr($0, 8); state = "sections"; next }
    state == "description" { print "D", $0; next }
    state == "sections" && /^[A-Z][A-Za-z ]*:$/ {
      flush(); section = substr($0, 1, length($0) - 1); next
    }
    state == "sections" && /^  [^ ]/ {
      flush()
      line = substr($0, 3)
      if (match(line, /   */)) {
        left = substr(line, 1, RSTART - 1); text = substr(line, RSTART + RLENGTH)
      } else {
        left = line; text = ""
      }
      n = split(left, word, " ")
      names = word[1]; value = ""; flags = ""
      for (i = 2; i <= n; i++) {
        if (word[i] == "REQUIRED") flags = flags (flags == "" ? "" : " ") "required"
        else if (word[i] == "...") flags = flags (flags == "" ? "" : " ") "repeated"
        else value = value (value == "" ? "" : " ") word[i]
      }
      have = 1; next
    }
    state == "sections" && /^   +[^ ]/ && have {
      more = $0; sub(/^ +/, "", more); text = text (text == "" ? "" : " ") more; next
    }
    state == "sections" && /^$/ { flush(); next }
    state == "sections" { flush(); state = "notes" }
    state == "notes" { print "F", $0 }
    END { flush() }
  '
}

# Roff text: backslashes and minus signs escaped, a leading dot or quote kept as text, and a line
# break allowed after each comma or semicolon inside a word (a list such as "BIN,Brand,Type").
roff() {
  sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^[.']/\\\\\\&&/" -e 's/\([,;]\)\([^ ]\)/\1\\:\2/g'
}

# A usage's words in roff: the program and subcommand names bold, the rest with its placeholders
# (words in capitals) in italics.
roff_usage() {
  local usage=$1 name rest
  name=${usage%% \[*}
  name=${name%% [A-Z]*}
  rest=${usage#"$name"}
  rest=${rest# }
  printf '.B %s\n' "$(roff <<<"$name")"
  [ -z "$rest" ] || roff <<<"$rest" | sed -E 's/[A-Z][A-Z_]*/\\fI&\\fR/g'
}

# An entry's tag line: "-o,--output OUT" as bold names, the value in italics or its choices bold.
roff_tag() {
  local section=$1 names=$2 value=$3 flags=$4 tag="" name
  IFS=, read -ra name_list <<<"$names"
  for name in "${name_list[@]}"; do
    [ -z "$tag" ] || tag+=", "
    if [ "$section" = Positionals ]; then
      tag+="\\fI$(roff <<<"$name")\\fR"
    else
      tag+="\\fB$(roff <<<"$name")\\fR"
    fi
  done
  if [[ $value == *"{"*"}" ]]; then
    local choices=${value#*\{}
    choices=${choices%\}}
    tag+=" {\\fB$(roff <<<"$choices" | sed 's/,/\\fR|\\fB/g')\\fR}"
  elif [ -n "$value" ]; then
    tag+=" \\fI$(roff <<<"$value")\\fR"
  fi
  [[ " $flags " == *" repeated "* ]] && tag+="..."
  [[ " $flags " == *" required "* ]] && tag+=" (required)"
  printf '%s\n' "$tag"
}

# What a placeholder takes: "words:a b" for a list of choices, "text" for a text or a number, else
# "file".
value_kind() {
  local value=$1
  if [[ $value == *"{"*"}" ]]; then
    local choices=${value#*\{}
    choices=${choices%\}}
    printf 'words:%s\n' "${choices//,/ }"
  elif [[ $value =~ ^(TEXT|[A-Z_]*_TEXT|N|NUMBER|INT|UINT|COUNT|SECONDS)$ ]]; then
    printf 'text\n'
  else
    printf 'file\n'
  fi
}

top=$("$cli" --help | parse_help)
[ -n "$top" ] || {
  echo "cli_docs.sh: $cli --help printed nothing" >&2
  exit 1
}
mapfile -t subcommands < <(awk -F'\037' '$1 == "E" && $2 == "Subcommands" { print $3 }' <<<"$top")
[ ${#subcommands[@]} -gt 0 ] || {
  echo "cli_docs.sh: $cli --help lists no subcommands" >&2
  exit 1
}
exit_line=$(awk -F'\037' '$1 == "F" && $2 ~ /^Exit status: / { print $2; exit }' <<<"$top")

declare -A sub_help
for sub in "${subcommands[@]}"; do
  sub_help[$sub]=$("$cli" "$sub" --help | parse_help)
done

# The entries of one section of a parsed help as .TP items.
roff_entries() {
  local parsed=$1 want=$2 kind section names value flags text
  while IFS=$'\037' read -r kind section names value flags text; do
    [ "$kind" = E ] && [ "$section" = "$want" ] || continue
    printf '.TP\n'
    roff_tag "$section" "$names" "$value" "$flags"
    roff <<<"$text"
  done <<<"$parsed"
}

synopsis() {
  local sub usage
  for sub in "${subcommands[@]}"; do
    usage=$(awk -F'\037' '$1 == "U" { print $2; exit }' <<<"${sub_help[$sub]}")
    roff_usage "$usage"
    printf '.br\n'
  done
  printf '.B dravello\\-cli\n'
  awk -F'\037' '$1 == "E" && $2 == "Options" { print $3 }' <<<"$top" |
    roff | sed -e 's/,/\\fR|\\fB/g' -e 's/.*/[\\fB&\\fR]/'
}

description() {
  awk -F'\037' '$1 == "D" { print $2 }' <<<"$top" | roff
  awk -F'\037' -v exit_line="$exit_line" '$1 == "F" && $2 != "" && $2 != exit_line { print $2 }' \
    <<<"$top" | while IFS= read -r line; do
    printf '.PP\n'
    roff <<<"$line"
  done
}

# The subcommands' parts, not justified: their notes hold long lists without blanks.
subcommand_parts() {
  local sub parsed summary usage section
  printf '.ad l\n'
  for sub in "${subcommands[@]}"; do
    parsed=${sub_help[$sub]}
    summary=$(awk -F'\037' '$1 == "E" && $2 == "Subcommands" && $3 == s { print $6 }' s="$sub" \
      <<<"$top")
    usage=$(awk -F'\037' '$1 == "U" { print $2; exit }' <<<"$parsed")
    printf '.SS %s\n' "$(roff <<<"$sub")"
    roff_usage "$usage"
    printf '.PP\n'
    roff <<<"$summary."
    while IFS= read -r section; do
      printf '.PP\n%s:\n' "$(roff <<<"$section")"
      roff_entries "$parsed" "$section"
    done < <(awk -F'\037' '$1 == "E" && !seen[$2]++ { print $2 }' <<<"$parsed")
    awk -F'\037' -v exit_line="$exit_line" '$1 == "F" && $2 != "" && $2 != exit_line { print $2 }' \
      <<<"$parsed" | while IFS= read -r line; do
      printf '.PP\n'
      roff <<<"$line"
    done
  done
  printf '.ad b\n'
}

# "Exit status: 0 done, 1 a file failed, 64 bad usage. More." as a list of the statuses, when each
# item starts with its number; else the sentence as it stands.
exit_status() {
  local line=${exit_line#Exit status: } list rest item
  list=${line%%. *}
  rest=${line#"$list"}
  rest=${rest#. }
  local items=()
  IFS=$'\n' read -d '' -ra items < <(sed 's/, /\n/g' <<<"$list" && printf '\0') || true
  for item in "${items[@]}"; do
    [[ $item =~ ^[0-9]+\  ]] || {
      roff <<<"$line"
      return
    }
  done
  for item in "${items[@]}"; do
    printf '.TP\n.B %s\n' "${item%% *}"
    roff <<<"${item#* }"
  done
  if [ -n "$rest" ]; then
    printf '.PP\n'
    roff <<<"$rest"
  fi
}

{
  while IFS= read -r line; do
    case $line in
      '.\" generated: synopsis') synopsis ;;
      '.\" generated: description') description ;;
      '.\" generated: options') roff_entries "$top" Options ;;
      '.\" generated: subcommands') subcommand_parts ;;
      '.\" generated: exit status') exit_status ;;
      *) printf '%s\n' "$line" ;;
    esac
  done <"$man_template"
} >"$man_out.tmp"
mv "$man_out.tmp" "$man_out"

# The completion's tables: bash words, each quoted for the shell.
tables() {
  local sub kind section names value flags text name top_options options positional_seen
  printf 'local subcommands=%q\n' "${subcommands[*]}"
  printf 'local -A options values positionals\n'
  top_options=$(awk -F'\037' '$1 == "E" && $2 == "Options" { print $3 }' <<<"$top" | tr ',' ' ' |
    xargs)
  printf 'options[.]=%q\n' "$top_options"
  for sub in "${subcommands[@]}"; do
    options=()
    positional_seen=
    while IFS=$'\037' read -r kind section names value flags text; do
      [ "$kind" = E ] || continue
      if [ "$section" = Positionals ]; then
        [ -n "$positional_seen" ] || printf 'positionals[%s]=%q\n' "$sub" \
          "$(value_kind "$names")"
        positional_seen=1
        continue
      fi
      IFS=, read -ra name_list <<<"$names"
      for name in "${name_list[@]}"; do
        options+=("$name")
        [ -z "$value" ] || printf 'values["%s %s"]=%q\n' "$sub" "$name" "$(value_kind "$value")"
      done
    done <<<"${sub_help[$sub]}"
    printf 'options[%s]=%q\n' "$sub" "${options[*]}"
  done
}

{
  while IFS= read -r line; do
    if [[ $line =~ ^([[:space:]]*)'# generated: tables'$ ]]; then
      tables | sed "s/^/${BASH_REMATCH[1]}/"
    else
      printf '%s\n' "$line"
    fi
  done <"$completion_template"
} >"$completion_out.tmp"
mv "$completion_out.tmp" "$completion_out"
