#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What convcore costs on top of ffmpeg: a 20-second 1280x720 clip converted to 480*320
# MPEG-4/AAC (the "iPhone MPEG-4 480x320" kind of job), once through convcore with the program's
# command line and once with the equivalent ffmpeg command typed by hand, RUNS times each,
# alternating so both see the same load. Prints the median wall times and their ratio.
# Usage: bench/convcore-overhead.sh [build-dir]   (RUNS=5 by default; target ratio <= 1.03)
# LENGTH=19 converts 19 of the 20 seconds instead: a job that ends before the source does, for
# which convcore starts ffmpeg a second time once the input's length is known (not the target case).
# Measured on 2 shared cores under a load of 3 to 9 (the wall figures swing with it, cpu is steady):
#   20 s: wall ratio 0.97 / 0.97 / 1.05 / 1.15 / 1.19 over five runs of 7-9, cpu ratio 0.97 to 1.02;
#   LENGTH=19: wall 1.12, cpu 1.07 (the second ffmpeg start).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${RUNS:-5}
length=${LENGTH:-20}
. "$root/bench/convcore-common.sh"
clip=$work/clip_1280x720.mp4
ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i testsrc2=size=1280x720:rate=25:duration=20 -f lavfi -i sine=frequency=440:duration=20 \
  -c:v libx264 -pix_fmt yuv420p -preset ultrafast -c:a aac -shortest "$clip"

via_convcore() {
  "$convcore" "$word" -y -i "$clip" -ss 00:00:00 -t "$(printf '00:00:%02d' "$length")" -vcodec mpeg4 -b 768k -acodec libfaac \
    -ac 2 -ar 44100 -ab 128k -qscale 6 -threads 3 -s '480*320' -vol 100 "$work/convcore.mp4" >/dev/null
}
via_ffmpeg() {
  ffmpeg -nostdin -hide_banner -loglevel error -y -i "$clip" -t "$length" -c:v mpeg4 -pix_fmt yuv420p -profile:v 0 -level:v 4 -b:v 768k \
    -vf scale=480:320,setsar=1 -c:a aac -b:a 128k -ac 2 -ar 44100 -threads 3 -movflags +faststart \
    "$work/ffmpeg.mp4"
}
via_ffmpeg; via_convcore   # warm the caches
ff_wall=() cc_wall=() ff_cpu=() cc_cpu=()
for ((i = 1; i <= runs; i++)); do
  read -r w c < <(seconds via_ffmpeg) || exit 1
  ff_wall+=("$w") ff_cpu+=("$c")
  read -r w c < <(seconds via_convcore) || exit 1
  cc_wall+=("$w") cc_cpu+=("$c")
  printf 'run %d: ffmpeg %.3f s (cpu %.3f), convcore %.3f s (cpu %.3f)\n' "$i" "${ff_wall[-1]}" "${ff_cpu[-1]}" \
    "${cc_wall[-1]}" "${cc_cpu[-1]}"
done
ffw=$(m "${ff_wall[@]}") ccw=$(m "${cc_wall[@]}") ffc=$(m "${ff_cpu[@]}") ccc=$(m "${cc_cpu[@]}")
printf 'median wall: ffmpeg %.3f s, convcore %.3f s, ratio %.3f (target <= 1.03)\n' "$ffw" "$ccw" "$(echo "$ccw / $ffw" | bc -l)"
printf 'median cpu:  ffmpeg %.3f s, convcore %.3f s, ratio %.3f\n' "$ffc" "$ccc" "$(echo "$ccc / $ffc" | bc -l)"
printf 'load average while measuring: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
