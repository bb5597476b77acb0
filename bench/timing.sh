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
