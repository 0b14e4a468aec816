# Sourced by the benchmark scripts: best_of NAME COMMAND... runs the command $runs times, its
# standard output to /dev/null, and records the shortest wall time in seconds in best[NAME].
declare -A best
best_of() {
  local name=$1
  shift
  local shortest="" start end t i
  for ((i = 0; i < runs; i++)); do
    start=$EPOCHREALTIME
    "$@" >/dev/null
    end=$EPOCHREALTIME
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
    if [[ -z $shortest ]] || awk -v t="$t" -v s="$shortest" 'BEGIN { exit !(t < s) }'; then
      shortest=$t
    fi
  done
  best[$name]=$shortest
  printf '  %-40s %9.3f s\n' "$name" "$shortest"
}
