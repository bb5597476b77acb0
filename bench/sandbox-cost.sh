#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the sandbox around a stranger's media costs: the same work with it and switched off
# (CLIPWRIGHT_SANDBOX=off, which runs as before it existed), one run of each in turn so both see
# the same load: a conversion (720p H.264 into 640x360), a snapshot, one probe as a file
# is added, and a probe worker taking 200 files (each probed in a confined child of its own).
# Prints the medians and their ratios (goal: within 1.02). CPU time is the figure to read on a
# busy machine: the wall time of the run taken first of each pair (here the sandboxed one) was
# the longer on this machine whatever it ran.
# Usage: bench/sandbox-cost.sh [build-dir]   (RUNS=10 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${RUNS:-10}
. "$root/bench/convcore-common.sh"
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

# One run with the sandbox, one without, in turn (the same load for both): medians of wall and
# CPU time (CPU counts ffmpeg too, and is the steadier figure on a busy machine) and the ratios.
pair() { # name, then the command
  local name=$1 wa wb ca cb
  shift
  read -r wa wb ca cb < <(alternate "$runs" env CLIPWRIGHT_SANDBOX=on "$@" --vs env CLIPWRIGHT_SANDBOX=off "$@")
  python3 -c "import sys; n,wa,wb,ca,cb,r=sys.argv[1],*map(float,sys.argv[2:6]),sys.argv[6]; \
print('%s: wall %.3f s with the sandbox, %.3f s without, ratio %.3f; CPU %.3f s / %.3f s, ratio %.3f (medians of %s)' \
% (n, wa, wb, wa/wb, ca, cb, ca/cb, r))" "$name" "$wa" "$wb" "$ca" "$cb" "$runs"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
pair conversion "$convcore" "$word" -y -i "$work/clip.mp4" -vcodec libx264 -s 640*360 "$work/out.mp4"
pair snapshot "$convcore" "$word" -y -i "$work/clip.mp4" -f image2 -t 0.0001 -ss 1 "$work/out.png"
pair probe "$convcore" "$word" -y -i "$work/clip.mp4" -t 0.001 "$work/inadd.wmv"
export convcore word work
pair "probe worker, 200 files" bash -c '"$convcore" "$word" --probe-worker <"$work/requests"'
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
