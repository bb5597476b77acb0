#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What viewcore costs on top of mpv: CPU time while playing a 10-second 1280x720 clip to its
# end, viewcore against mpv started directly with the same settings (goal <= 1.1x), and the time
# from starting each to its first frame on screen. RUNS times each, alternating so both see the
# same load. Runs on the X server in DISPLAY, or starts a virtual one.
# Usage: bench/viewcore-playback.sh [build-dir]   (RUNS=5 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build"
fi
runs=${RUNS:-5}
cmake --build "$build" --target viewcore clipwright_data bench_viewcorestart >/dev/null
. "$root/bench/toolcopy.sh"
tool_copy "$build" viewcore
viewcore=$work/viewcore_bench
clip=$work/clip_1280x720.mp4
ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i testsrc2=size=1280x720:rate=25:duration=10 -f lavfi -i sine=frequency=440:duration=10 \
  -c:v libx264 -pix_fmt yuv420p -preset ultrafast -c:a aac -shortest "$clip"

. "$root/bench/viewcore-as-mpv.sh"

via_viewcore() { "$viewcore" "$word" -ss 0 -x 320 -y 240 "$clip"; }
via_mpv() { mpv "${mpv_args[@]}" "$clip"; }
. "$root/bench/timing.sh"

mv_cpu=() vc_cpu=()
for ((i = 1; i <= runs; i++)); do
  read -r w c < <(seconds via_mpv) || exit 1
  mv_cpu+=("$c")
  printf 'run %d: mpv %.2f s wall, cpu %.3f s' "$i" "$w" "$c"
  read -r w c < <(seconds via_viewcore) || exit 1
  vc_cpu+=("$c")
  printf '; viewcore %.2f s wall, cpu %.3f s\n' "$w" "$c"
done
m() { printf '%s\n' "$@" | median; }
mvc=$(m "${mv_cpu[@]}") vcc=$(m "${vc_cpu[@]}")
printf 'median cpu playing 10 s: mpv %.3f s, viewcore %.3f s, ratio %.3f (goal <= 1.1)\n' "$mvc" "$vcc" \
  "$(echo "$vcc / $mvc" | bc -l)"

"$build/bench/bench_viewcorestart" "$runs" "$clip" "$viewcore" "$word" "${mpv_args[@]}"
printf 'load average while measuring: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
