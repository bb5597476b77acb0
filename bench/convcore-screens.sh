#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The profiles for today's screens against ffmpeg decoding the same source to nothing (the least
# any conversion of it costs): 1080p H.264, 4K HLG HEVC and 1080i sources, each converted by
# convcore with the program's command line for the profile (Normal quality), RUNS times,
# alternating with the decode so both see the same load. Each file is probed once first, as the
# program does when it is added. Goals: H.264 1080p <= 1.5 x decoding, 720p <= 1.3 x.
# Then the encoders' speed settings: each HEVC and AV1 setting (and x264's) at the profile's
# Normal bit rate on the 1080p source, its time and its SSIM against the source, beside the slow
# setting's; the profiles take the fastest within 0.005 of it.
# Usage: bench/convcore-screens.sh [build-dir]   (RUNS=3, LENGTH=4 seconds, SPEEDS=1 by default)
# Measured once on 2 shared cores at load 5-6 (RUNS=1, LENGTH=3), cpu ratio to decoding alone:
#   1080p H.264 source: 1080p 2.49, 720p 1.78, HEVC 6.03, AV1 6.02
#   4K HLG HEVC source: 1080p 2.06, 720p 1.78, HEVC 5.65, AV1 3.25
#   1080i H.264 source: 1080p 2.80, 720p 2.06, HEVC 6.14, AV1 5.10
# (goals 1.5 and 1.3 not reached: decoding this easy 1080p pattern costs 13 ms a frame, x264
# "superfast" encoding it 20 ms). Speed settings, SSIM against the source (cpu s for 3 s):
#   x264 slow 0.99703 (8.5), fast 0.99682 (5.3), veryfast 0.99637 (3.3), superfast 0.99584 (2.7),
#     ultrafast 0.99366 (1.9, 11 % over the rate)
#   x265 slow 0.99975 (28.7), medium 0.99952 (15.2), fast 0.99831 (11.7), veryfast 0.99829
#     (11.6), ultrafast 0.99661 (6.3)
#   SVT-AV1 at constant rate: preset 4 0.99137 (11.6), 8 0.99137 (11.3), 10 0.98918 (5.7),
#     12 0.98130 (3.6)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${RUNS:-3}
length=${LENGTH:-4}
. "$root/bench/convcore-common.sh"
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

ff -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=$length" -f lavfi -i "sine=frequency=440:duration=$length" -ac 2 \
   -c:v libx264 -preset fast -b:v 12M -pix_fmt yuv420p -c:a aac -shortest "$work/hd.mp4"
ff -f lavfi -i "testsrc2=size=3840x2160:rate=25:duration=$length" -f lavfi -i "sine=frequency=440:duration=$length" -ac 2 \
   -vf "setparams=color_primaries=bt709:color_trc=bt709:colorspace=bt709:range=tv,zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt2020:t=arib-std-b67:m=bt2020nc:r=tv:npl=203,format=yuv420p10le" \
   -color_primaries bt2020 -color_trc arib-std-b67 -colorspace bt2020nc -color_range tv \
   -c:v libx265 -preset ultrafast -b:v 40M -x265-params log-level=error -tag:v hvc1 -c:a aac -shortest "$work/hlg4k.mp4"
ff -f lavfi -i "testsrc2=size=1920x1080:rate=50:duration=$length" -f lavfi -i "sine=frequency=440:duration=$length" -ac 2 \
   -vf "tinterlace=mode=interleave_top,setfield=tff" -c:v libx264 -preset fast -b:v 12M -flags +ildct+ilme -top 1 \
   -pix_fmt yuv420p -c:a aac -shortest "$work/interlaced.ts"

export XDG_CACHE_HOME=$work/cache
# name, codec words and rates, bound, extension: as config.ini's Normal level gives them.
profiles=(
  "H.264 1080p|-vcodec libx264 -b 6000k -acodec libfaac -ac 2,6 -ar 48000 -ab 192k|1920*1080|mp4"
  "H.264 720p|-vcodec libx264 -b 3500k -acodec libfaac -ac 2,6 -ar 48000 -ab 160k|1280*720|mp4"
  "HEVC 4K HDR|-vcodec libx265 -b 16000k -acodec libfaac -ac 2,6 -ar 48000 -ab 192k|3840*2160|mp4"
  "AV1 web|-vcodec libsvtav1 -b 3000k -acodec libopus -ac 2 -ar 48000 -ab 128k|1920*1080|webm"
)
via_convcore() { # source, codec words, bound, extension
  # shellcheck disable=SC2086
  "$convcore" "$word" -y -i "$work/$1" -ss 00:00:00 -t "$(printf '00:00:%02d' "$length")" $2 -qscale 6 -threads 3 \
    -fit "$3" -vol 100 "$work/out.$4" >/dev/null
}
decode_only() { # source
  ffmpeg -nostdin -hide_banner -loglevel error -i "$work/$1" -map 0:v:0 -map 0:a:0 -f null -
}

echo "against decoding alone (median of $runs, ${length} s sources)"
for src in hd.mp4 hlg4k.mp4 interlaced.ts; do
  "$convcore" "$word" -y -i "$work/$src" -t 0.001 "$work/inadd.wmv" >/dev/null
  for p in "${profiles[@]}"; do
    IFS='|' read -r name words bound ext <<<"$p"
    via_convcore "$src" "$words" "$bound" "$ext"   # warm the caches
    read -r dw cw dc cc < <(alternate "$runs" decode_only "$src" --vs via_convcore "$src" "$words" "$bound" "$ext") || exit 1
    printf '%-14s %-13s wall: decode %.2f s, convert %.2f s, ratio %.2f;  cpu: decode %.2f s, convert %.2f s, ratio %.2f\n' \
      "$src" "$name" "$dw" "$cw" "$(echo "$cw / $dw" | bc -l)" "$dc" "$cc" "$(echo "$cc / $dc" | bc -l)"
  done
done

[ "${SPEEDS:-1}" = 1 ] || exit 0
# SSIM of an encoding of the 1080p source against the source itself.
ssim() {
  ffmpeg -nostdin -hide_banner -i "$1" -i "$work/hd.mp4" -lavfi "[0:v][1:v]ssim" -f null - 2>&1 \
    | sed -n 's/.*SSIM.* All:\([0-9.]*\).*/\1/p'
}
encode() { # output, encoder arguments...
  local out=$1
  shift
  ff -i "$work/hd.mp4" -an -pix_fmt yuv420p "$@" -threads 3 "$work/$out"
}
echo
echo "speed settings on the 1080p source at the profile's Normal rate (cpu seconds, SSIM against the source)"
settings=(
  "x264 6000k|slow|-c:v libx264 -b:v 6000k -maxrate 9000k -bufsize 12000k -preset slow"
  "x264 6000k|fast|-c:v libx264 -b:v 6000k -maxrate 9000k -bufsize 12000k -preset fast"
  "x264 6000k|veryfast|-c:v libx264 -b:v 6000k -maxrate 9000k -bufsize 12000k -preset veryfast"
  "x264 6000k|superfast|-c:v libx264 -b:v 6000k -maxrate 9000k -bufsize 12000k -preset superfast"
  "x264 6000k|ultrafast|-c:v libx264 -b:v 6000k -maxrate 9000k -bufsize 12000k -preset ultrafast"
  "x265 16000k|slow|-c:v libx265 -b:v 16000k -maxrate 24000k -bufsize 32000k -preset slow -x265-params log-level=error"
  "x265 16000k|medium|-c:v libx265 -b:v 16000k -maxrate 24000k -bufsize 32000k -preset medium -x265-params log-level=error"
  "x265 16000k|fast|-c:v libx265 -b:v 16000k -maxrate 24000k -bufsize 32000k -preset fast -x265-params log-level=error"
  "x265 16000k|veryfast|-c:v libx265 -b:v 16000k -maxrate 24000k -bufsize 32000k -preset veryfast -x265-params log-level=error"
  "x265 16000k|ultrafast|-c:v libx265 -b:v 16000k -maxrate 24000k -bufsize 32000k -preset ultrafast -x265-params log-level=error"
  "SVT-AV1 3000k|4|-c:v libsvtav1 -b:v 3000k -preset 4 -svtav1-params rc=2:pred-struct=1"
  "SVT-AV1 3000k|8|-c:v libsvtav1 -b:v 3000k -preset 8 -svtav1-params rc=2:pred-struct=1"
  "SVT-AV1 3000k|10|-c:v libsvtav1 -b:v 3000k -preset 10 -svtav1-params rc=2:pred-struct=1"
  "SVT-AV1 3000k|12|-c:v libsvtav1 -b:v 3000k -preset 12 -svtav1-params rc=2:pred-struct=1"
)
for s in "${settings[@]}"; do
  IFS='|' read -r name setting args <<<"$s"
  out=speed.mkv
  # shellcheck disable=SC2086
  read -r w c < <(seconds encode "$out" $args) || exit 1
  printf '%-14s %-10s wall %6.2f s, cpu %6.2f s, SSIM %s, %s kb/s\n' "$name" "$setting" "$w" "$c" "$(ssim "$work/$out")" \
    "$(echo "$(stat -c %s "$work/$out") * 8 / 1000 / $length" | bc)"
done
printf 'load average while measuring: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
