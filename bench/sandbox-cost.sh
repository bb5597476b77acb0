#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the sandbox around a stranger's media costs: the same work with it and switched off
# (CLIPWRIGHT_SANDBOX=off, which runs as before it existed), side by side in one hyperfine run so
# both see the same load: a conversion (720p H.264 into 640x360), a snapshot, one probe as a file
# is added, and a probe worker taking 200 files (each probed in a confined child of its own).
# Prints the medians and their ratios (goal: within 1.02).
# Usage: bench/sandbox-cost.sh [build-dir]   (RUNS=10 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${RUNS:-10}
. "$root/bench/convcore-common.sh"
command -v hyperfine >/dev/null || { echo "hyperfine is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
ff -f lavfi -i testsrc2=size=1280x720:rate=25:duration=4 -f lavfi -i sine=frequency=440:duration=4 \
  -c:v libx264 -pix_fmt yuv420p -preset ultrafast -c:a aac -shortest "$work/clip.mp4"
ff -f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -f lavfi -i sine=duration=2 \
  -c:v libx264 -pix_fmt yuv420p -preset ultrafast -c:a aac -shortest "$work/small.mp4"
mkdir "$work/many"
for i in $(seq 1 200); do cp "$work/small.mp4" "$work/many/$i.mp4"; done
# The worker's requests: each file's name framed as the program frames it.
python3 - "$work/many" >"$work/requests" <<'PY'
import os, sys
for i in range(1, 201):
    name = os.path.join(sys.argv[1], "%d.mp4" % i).encode()
    sys.stdout.buffer.write(b"%d\n%s" % (len(name), name))
PY

ratio() { python3 -c "import json,sys; r={x['command']: x['median'] for x in json.load(open(sys.argv[1]))['results']}; \
print('%s: sandbox %.1f ms, off %.1f ms (medians of %s), ratio %.3f' % (sys.argv[2], 1000*r['on'], 1000*r['off'], sys.argv[3], r['on']/r['off']))" "$@"; }
pair() { # name, then the command (run through env with the setting)
  local name=$1 json=$work/$1.json
  shift
  hyperfine -N -w 2 -r "$runs" --export-json "$json" \
    -n on "env CLIPWRIGHT_SANDBOX=on $*" -n off "env CLIPWRIGHT_SANDBOX=off $*" >/dev/null
  ratio "$json" "$name" "$runs"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
pair conversion "$convcore $word -y -i $work/clip.mp4 -vcodec libx264 -s 640*360 $work/out.mp4"
pair snapshot "$convcore $word -y -ss 1 -i $work/clip.mp4 -f image2 -vframes 1 $work/out.png"
pair probe "$convcore $word -y -i $work/clip.mp4 -t 0.001 $work/inadd.wmv"
hyperfine -N -w 1 -r "$runs" --export-json "$work/worker.json" \
  -n on "sh -c 'CLIPWRIGHT_SANDBOX=on $convcore $word --probe-worker <$work/requests'" \
  -n off "sh -c 'CLIPWRIGHT_SANDBOX=off $convcore $word --probe-worker <$work/requests'" >/dev/null
ratio "$work/worker.json" "probe worker, 200 files" "$runs"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
