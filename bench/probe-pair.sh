#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One probe of one file: convcore's probe (the command line the program uses when a file is
# added) against a bare ffprobe describing the same file as JSON (what the probe used to run),
# side by side in one hyperfine run so both see the same load; and convcore's start-up for a
# trivial command (a refused access word), which a probe's libraries must not slow down.
# Prints the median wall times, their ratio and the load while measuring.
# Usage: bench/probe-pair.sh [build-dir]   (RUNS=30 by default; goal: probe <= 0.6x ffprobe)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
convcore=$build/bin/convcore
runs=${RUNS:-30}
[ -x "$convcore" ] || { echo "build convcore first: $convcore is missing" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
. "$root/bench/toolcopy.sh"
tool_copy "$build" convcore
convcore=$work/convcore_bench
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
ff -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=5 -f lavfi -i sine=frequency=440:duration=5 \
  -c:v libx264 -pix_fmt yuv420p -preset ultrafast -c:a aac -shortest "$work/clip_1920x1080.mov"
ff -f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -f lavfi -i sine=duration=2 \
  -c:v libx264 -pix_fmt yuv420p -preset ultrafast -c:a aac -shortest "$work/clip_320x240.mp4"

median() { # name of the command in the JSON, prints its median in ms
  python3 -c "import json,sys; r={x['command']: x for x in json.load(open(sys.argv[1]))['results']}; print('%.1f' % (1000*r[sys.argv[2]]['median']))" "$1" "$2"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
for clip in "$work/clip_1920x1080.mov" "$work/clip_320x240.mp4"; do
  json=$work/result.json
  hyperfine -N -w 3 -r "$runs" --export-json "$json" \
    -n probe "$convcore $word -y -i $clip -t 0.001 $work/inadd.wmv" \
    -n ffprobe "ffprobe -v error -hide_banner -print_format json -show_format -show_streams $clip" >/dev/null
  p=$(median "$json" probe)
  f=$(median "$json" ffprobe)
  printf '%s: convcore probe %s ms, ffprobe %s ms (medians of %d), ratio %.2f (goal <= 0.6)\n' \
    "$(basename "$clip")" "$p" "$f" "$runs" "$(python3 -c "print($p / $f)")"
done
json=$work/start.json
hyperfine -N -i -w 3 -r "$runs" --export-json "$json" -n start "$convcore wrongword" >/dev/null 2>&1
echo "convcore start-up (access word refused): $(median "$json" start) ms median"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
