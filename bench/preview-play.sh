#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The preview's start as the window sees it, next to mpv started directly on the same file with
# the same outputs, in one run and alternating: Play to the first frame in the panel against
# mpv's start to its first frame (goal at low load: ratio <= 1.1; medians), the longest stall of
# the main thread during Play, seek and Stop (goal < 50 ms), and a series of screenshots 20 ms
# apart while the preview plays, seeks and stops (goal: nothing changes outside the panel). Then
# viewcore alone (taken into a window at once, as the program does) against mpv.
# Everything runs at a lower priority (NICE, 10 by default): the machine may be shared.
# Starts a virtual X server (800 x 600: the screenshots cost the X server less) with openbox when
# DISPLAY is unset.
# Usage: bench/preview-play.sh [build-dir]   (RUNS=7 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 800x600x24" "$0" "$build"
fi
runs=${RUNS:-7}
nice=${NICE:-10}
cmake --build "$build" --target viewcore clipwright_data bench_previewplay bench_viewcorestart >/dev/null
word=$(sed -n 's/^[[:space:]]*AccessToken[[:space:]]*=[[:space:]]*//p' "$build/bin/Config/clipwright.ini" | tr -d '\r')
work=$(mktemp -d)
openbox --sm-disable 2>/dev/null & wm=$!
trap 'kill $wm; rm -rf "$work"' EXIT
sleep 1
clip=$work/clip_320x240.mp4
ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i testsrc2=size=320x240:rate=25:duration=10 -f lavfi -i sine=frequency=440:duration=10 \
  -c:v libx264 -pix_fmt yuv420p -preset ultrafast -c:a aac -shortest "$clip"
. "$root/bench/viewcore-as-mpv.sh"
printf 'load average before: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
echo "== the program's preview against mpv"
nice -n "$nice" "$build/bench/bench_previewplay" "$runs" "$clip" "${mpv_args[@]}"
echo "== viewcore alone against mpv, start to first frame"
nice -n "$nice" "$build/bench/bench_viewcorestart" "$runs" "$clip" "$build/bin/viewcore" "$word" "${mpv_args[@]}"
printf 'load average after: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
