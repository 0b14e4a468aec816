#!/usr/bin/env bash
# The check of install-deps.sh catches what it is there for: command_words.pl finds the programs
# a script runs, through its variables, wrappers and substitutions, and nothing else; and
# install_deps_test.sh fails on a table without ninja (which cmake -G Ninja runs), on one that puts
# ninja in a list the Windows build does not install, and on an install-deps.sh without
# ninja-build.
# Usage: install_deps_faults_test.sh SOURCE_DIR
set -uo pipefail
export LC_ALL=C.UTF-8  # the same sorting, character classes and messages under any locale
source_dir=$(realpath "$1")
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A script with each shape of command, and the programs it runs.
cat >"$work/shapes.sh" <<'SCRIPT'
#!/usr/bin/env bash
tool=(apt-get -o DPkg::Lock::Timeout=9)
awk_bin=${AWK:-mawk}
triple=x86_64-w64-mingw32
helper() { echo "a; b | c"; }
trap 'shred -u "$f"' EXIT
"${tool[@]}" update
"$awk_bin" 'BEGIN { print "x" }'
"$triple-ld" --version
x=$(jq . <input | sort -u)
if ! timeout 5 wget -q url; then :; fi
case $x in
  foo) helper ;;
  bar | baz) env A=1 xz -d ;;
esac
cat <<END
notacommand here
END
[[ $x =~ ^(a|b)$ ]] && rsync -a "$x" "it's"
CXX=clang++ cmake -G Ninja -S .
"$1" --from-an-argument
./built-here --flag
for w in zzz yyy; do exec lzip "$w"; done
{ bzip2 -k; } 2>&1 >/dev/null | xargs unzip
SCRIPT
want="apt-get bzip2 cat clang++ cmake env jq lzip mawk ninja rsync shred sort timeout unzip wget
x86_64-w64-mingw32-ld xargs xz"
got=$(perl "$here/command_words.pl" "build=$work/shapes.sh" | cut -f2 | sort | xargs)
[ "$got" = "$(xargs <<<"$want")" ] || fail "command_words.pl found [$got], not [$(xargs <<<"$want")]"

# The check on the tree with one fault each: it must fail, naming the fault.
table=$here/tools.txt
install_deps=$source_dir/scripts/install-deps.sh
expect_failure() {  # NAME TEXT TABLE INSTALL_DEPS
  local out
  if out=$(bash "$here/install_deps_test.sh" "$source_dir" "$3" "$4" 2>&1); then
    fail "$1: the check passed"
  elif ! grep -qF -- "$2" <<<"$out"; then
    fail "$1: the check did not say \"$2\": $out"
  fi
}
grep -v '^ninja ' "$table" >"$work/no-ninja.txt"
expect_failure "a table without ninja" \
  "scripts/build-windows-deps.sh:20 runs ninja, which no-ninja.txt lacks" "$work/no-ninja.txt" "$install_deps"
sed 's/^\(ninja  *ninja-build  *\)windows/\1fuzz   /' "$table" >"$work/ninja-fuzz.txt"
expect_failure "ninja in the fuzz list" "runs ninja, which only install-deps.sh --fuzz installs" \
  "$work/ninja-fuzz.txt" "$install_deps"
sed 's/ ninja-build//' "$install_deps" >"$work/install-deps.sh"
expect_failure "install-deps.sh without ninja-build" \
  "ninja: install-deps.sh --windows does not install ninja-build" "$table" "$work/install-deps.sh"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "install-deps check: the shapes of commands found, and each of 3 faults refused"
