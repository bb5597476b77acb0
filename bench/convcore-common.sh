# Shared by the convcore benchmarks (sourced, after "set -euo pipefail" and with $build set):
# a private copy of the built convcore and its access word, and the timing helpers.
[ -x "$build/bin/convcore" ] || { echo "build convcore first: $build/bin/convcore is missing" >&2; exit 1; }
. "$(dirname "${BASH_SOURCE[0]}")/toolcopy.sh"
tool_copy "$build" convcore
convcore=$work/convcore_bench

# Prints "wall cpu" in seconds; cpu counts ffmpeg, ffprobe and convcore alike, and is the steadier
# figure on a busy machine.
seconds() {
  local TIMEFORMAT='%R %U %S' out
  out=$({ time "$@" >/dev/null 2>&1; } 2>&1) || { echo "$1 failed" >&2; return 1; }
  read -r wall user sys <<<"$out"
  echo "$wall $(echo "$user + $sys" | bc -l)"
}
median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
m() { printf '%s\n' "$@" | median; }
