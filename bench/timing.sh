# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the benchmark scripts: timing a command and taking medians.
# Prints "wall cpu" in seconds for one run of the command; cpu counts every process it starts
# (ffmpeg, ffprobe, the tools alike), and is the steadier figure on a busy machine.
seconds() {
  local TIMEFORMAT='%R %U %S' out
  out=$({ time "$@" >/dev/null 2>&1; } 2>&1) || { echo "$1 failed" >&2; return 1; }
  read -r wall user sys <<<"$out"
  echo "$wall $(echo "$user + $sys" | bc -l)"
}
median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

# Times two commands RUNS times each, one after the other in turn so that both see the same
# load, and prints the medians "wallA wallB cpuA cpuB".
# Usage: alternate RUNS A [ARGS...] --vs B [ARGS...]
alternate() {
  local runs=$1 a=() b=() aw=() bw=() ac=() bc=() i w c
  shift
  while [ "$1" != --vs ]; do a+=("$1"); shift; done
  shift
  b=("$@")
  for ((i = 1; i <= runs; i++)); do
    read -r w c < <(seconds "${a[@]}") || return 1
    aw+=("$w") ac+=("$c")
    read -r w c < <(seconds "${b[@]}") || return 1
    bw+=("$w") bc+=("$c")
  done
  echo "$(printf '%s\n' "${aw[@]}" | median) $(printf '%s\n' "${bw[@]}" | median)" \
    "$(printf '%s\n' "${ac[@]}" | median) $(printf '%s\n' "${bc[@]}" | median)"
}
