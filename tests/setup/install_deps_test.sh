#!/usr/bin/env bash
# Checks that scripts/install-deps.sh installs every program the build and its tests run, so that
# a fresh Debian system passes `make test` with nothing installed by hand:
#   - every program that the Makefile's recipes, the shell scripts of the tree and its CMake files
#     run (command_words.pl finds them) is in tools.txt, in the list of the make targets that run
#     it (or in the build list, or the system's);
#   - each package of tools.txt is in that install-deps.sh list (install-deps.sh --list), or for
#     the system's, is Essential or of priority required;
#   - each program of an installed package is on PATH (a path: is there), and that package or one
#     it pulls in owns it;
#   - tools.txt names no program that nothing runs.
# Usage: install_deps_test.sh SOURCE_DIR [TOOLS_TABLE] [INSTALL_DEPS]
# (the table and the script default to the tree's; the fault test gives broken copies).
set -uo pipefail
export LC_ALL=C.UTF-8  # the same sorting, character classes and messages under any locale
source_dir=$(realpath "$1")
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
table=${2:-$here/tools.txt}
install_deps=${3:-$source_dir/scripts/install-deps.sh}

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The table: program -> package, program -> list.
declare -A package_of list_of
while read -r program package list _; do
  [[ -z $program || $program == \#* ]] && continue
  package_of[$program]=$package
  list_of[$program]=$list
done <"$table"
[ ${#package_of[@]} -gt 0 ] || fail "$table lists no program"

# The files, each with the lists its commands may use (build's and the system's always).
cd "$source_dir" || exit 1
lists_of_file() {
  case $1 in
    scripts/build-windows-deps.sh | scripts/wine-prefix.sh | cmake/DravelloWindows.cmake | \
      cmake/mingw-w64-*.cmake | packaging/windows/* | tests/packaging/windows/*) echo windows ;;
    fuzz/*) echo fuzz ;;
    bench/wine_bench.sh) echo bench+windows ;;  # times the build of make windows
    bench/*) echo bench ;;
    *) echo build ;;
  esac
}
args=(make:Makefile)
while IFS= read -r file; do
  args+=("$(lists_of_file "$file")=$file")
done < <(find scripts tests packaging fuzz bench -type f \( -name '*.sh' -o -name '*.bash.in' \) | sort)
while IFS= read -r file; do
  args+=("cmake:$(lists_of_file "$file")=$file")
done < <({ echo CMakeLists.txt; find cmake -name '*.cmake'
           find src tests packaging fuzz bench -name CMakeLists.txt -o -name '*.cmake'; } | sort)
found=$(perl "$here/command_words.pl" "${args[@]}") || fail "command_words.pl failed"
[ -n "$found" ] || fail "command_words.pl found no program in $source_dir"

# Every program run is in the table, in a list that its file's make targets install.
declare -A used
while IFS=$'\t' read -r lists program where; do
  [ -n "$program" ] || continue
  used[$program]=1
  if [ -z "${package_of[$program]+set}" ]; then
    fail "$where runs $program, which $(basename "$table") lacks (with its package and list)"
    continue
  fi
  list=${list_of[$program]}
  case "+$lists+" in
    *"+$list+"*) ;;
    *) [[ $list == build || $list == system || $list == sudo ]] ||
         fail "$where ($lists) runs $program, which only install-deps.sh --$list installs" ;;
  esac
done <<<"$found"

# The lists of install-deps.sh.
declare -A listed
for list in build windows fuzz bench; do
  option=()
  [ "$list" = build ] || option=(--"$list")
  packages=$(bash "$install_deps" "${option[@]}" --list) || fail "install-deps.sh ${option[*]} --list failed"
  for p in $packages; do listed["$list $p"]=1; done
done

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
# The package that owns a file, following a link (awk, c++) and the /bin of a merged /usr; the
# owners of every candidate are asked for at once (dpkg-query reads its whole database each time).
candidates() {
  printf '%s\n' "$1"
  realpath "$1" 2>/dev/null
  [[ $1 == /usr/bin/* || $1 == /usr/sbin/* ]] && printf '%s\n' "${1#/usr}"
}
declare -A owner_of
load_owners() {
  local paths=() p owners path
  for p in "$@"; do mapfile -t -O ${#paths[@]} paths < <(candidates "$p"); done
  while IFS= read -r line; do
    owners=${line%%: /*} path=${line#"$owners: "}
    owners=${owners%%,*}
    owner_of[$path]=${owners%%:*}
  done < <(dpkg-query -S "${paths[@]}" 2>/dev/null)
}
owner() {
  local p
  while IFS= read -r p; do
    [ -n "${owner_of[$p]+set}" ] && { printf '%s\n' "${owner_of[$p]}"; return 0; }
  done < <(candidates "$1")
  return 1
}
# The package and every package it pulls in, installed.
declare -A pulled_in
pulls_in() {
  [ -n "${pulled_in[$1]+set}" ] ||
    pulled_in[$1]=" $(apt-cache depends --recurse --installed --no-recommends --no-suggests \
      --no-conflicts --no-breaks --no-replaces --no-enhances "$1" 2>/dev/null | grep -v '^ ' |
      sed 's/:.*//' | tr '\n' ' ')"
  [[ ${pulled_in[$1]} == *" $2 "* ]]
}

declare -A path_of
for program in $(printf '%s\n' "${!package_of[@]}" | sort); do
  package=${package_of[$program]} list=${list_of[$program]}
  case $list in
    system)
      fields=$(dpkg-query -W -f='${Essential} ${Priority}' "$package" 2>/dev/null)
      [[ $fields == "yes "* || $fields == *" required" ]] ||
        fail "$program: $package is not on every system (Essential, Priority: ${fields:-not installed})"
      ;;
    sudo)
      [ "$(id -u)" -eq 0 ] || command -v sudo >/dev/null || fail "not root, and no sudo"
      continue
      ;;
    build | windows | fuzz | bench)
      option=
      [ "$list" = build ] || option=" --$list"
      [ -n "${listed["$list $package"]+set}" ] ||
        fail "$program: install-deps.sh$option does not install $package"
      ;;
    *) fail "$program: unknown list $list" ;;
  esac
  [ -n "${used[$program]+set}" ] || fail "$(basename "$table") lists $program, which nothing runs"

  # Installed: the program is where the build looks, and comes from the package.
  installed "$package" || {
    [ "$list" = bench ] || fail "$program: $package is not installed (make test installs it)"
    continue
  }
  if [[ $program == /* ]]; then
    path=$program
    [ -e "$path" ] || { fail "$program is missing, though $package is installed"; continue; }
  else
    path=$(command -v "$program") || { fail "$program is not on PATH, though $package is installed"; continue; }
  fi
  path_of[$program]=$path
done
# A program that is an alternative (awk, c++) is whichever of its choices ranks first where
# several are installed: the package has to give one of them.
choices() {
  local link
  link=$(readlink "$1") && [[ $link == /etc/alternatives/* ]] &&
    update-alternatives --list "${link#/etc/alternatives/}" 2>/dev/null
}
gives() {  # PATH PACKAGE: the package or one it pulls in owns the file
  local from
  from=$(owner "$1") && { [ "$from" = "$2" ] || pulls_in "$2" "$from"; }
}
mapfile -t alternatives < <(for path in "${path_of[@]}"; do choices "$path"; done)
load_owners "${path_of[@]}" "${alternatives[@]}"
for program in "${!path_of[@]}"; do
  package=${package_of[$program]} path=${path_of[$program]}
  gives "$path" "$package" && continue
  given=0
  while IFS= read -r choice; do
    gives "$choice" "$package" && given=1
  done < <(choices "$path")
  [ "$given" = 1 ] && continue
  from=$(owner "$path") || { fail "$program ($path) belongs to no package"; continue; }
  fail "$program ($path) comes from $from, which $package does not pull in"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "install-deps.sh: $(wc -l <<<"$found") uses of ${#used[@]} programs, each from a package it installs"
