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

# The same for commands timed side by side: timed NAME COMMAND_TEXT registers a command (a text
# that eval runs); run_rounds then runs every registered command once a round, in turn, for $runs
# rounds, so that a machine that gets slower or faster for a while weighs on every command alike.
# It records the mean and the shortest wall time in seconds in mean[NAME] and best[NAME].
declare -A mean
timed_names=()
timed_commands=()
timed() {
  timed_names+=("$1")
  timed_commands+=("$2")
}
run_rounds() {
  local -A total=() shortest=()
  local r i start end t name
  for ((r = 0; r < runs; r++)); do
    for i in "${!timed_names[@]}"; do
      start=$EPOCHREALTIME
      eval "${timed_commands[i]}" >/dev/null
      end=$EPOCHREALTIME
      t=$((${end/./} - ${start/./}))  # microseconds
      name=${timed_names[i]}
      total[$name]=$((${total[$name]:-0} + t))
      if [[ -z ${shortest[$name]:-} ]] || ((t < shortest[$name])); then shortest[$name]=$t; fi
    done
  done
  printf '  %-40s %9s %9s\n' "" "mean" "best"
  for name in "${timed_names[@]}"; do
    mean[$name]=$(awk -v t="${total[$name]}" -v n="$runs" 'BEGIN { printf "%.6f", t / n / 1e6 }')
    best[$name]=$(awk -v t="${shortest[$name]}" 'BEGIN { printf "%.6f", t / 1e6 }')
    printf '  %-40s %9.4f %9.4f s\n' "$name" "${mean[$name]}" "${best[$name]}"
  done
  timed_names=()
  timed_commands=()
}
