#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What convcore's repairs of camera and phone media cost on top of ffmpeg run directly with the
# same filters: a 1080i clip (deinterlaced), an HLG clip (tone mapped to SDR), and, for the path
# that must not have grown, a progressive SDR clip that states its colour and one that states
# nothing (standard definition: its colour tags depend on what the file is). Each converted to
# 480*320 H.264/AAC with the program's command line, RUNS times, alternating with the hand-typed
# ffmpeg command so both see the same load. As in the program, each file is probed once first
# (when it is added), so convcore starts ffmpeg once with the right choices; the last case converts
# a file never probed, whose choices are known only once ffmpeg has described it (a second start).
# Usage: bench/convcore-camera.sh [build-dir]   (RUNS=3, LENGTH=5 seconds by default; goal <= 1.05)
# Measured on 2 cores at load 2 (RUNS=9, wall / cpu): deinterlace 1.02 / 1.02, tone map 1.02 / 1.02,
#   progressive tagged 1.05 / 1.02, progressive untagged SD 1.01 / 1.00; never probed 1.24 / 1.19
#   (the second ffmpeg start: 0.3 s of cpu per file whatever its length, largest on a 5 s clip).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${RUNS:-3}
length=${LENGTH:-5}
. "$root/bench/convcore-common.sh"
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

ff -f lavfi -i "testsrc2=size=1920x1080:rate=50:duration=$length" -f lavfi -i "sine=frequency=440:duration=$length" -ac 2 \
   -vf "tinterlace=mode=interleave_top,setfield=tff" -c:v libx264 -preset ultrafast -flags +ildct+ilme -top 1 \
   -pix_fmt yuv420p -c:a aac -shortest "$work/interlaced.ts"
ff -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=$length" -f lavfi -i "sine=frequency=440:duration=$length" -ac 2 \
   -vf "setparams=color_primaries=bt709:color_trc=bt709:colorspace=bt709:range=tv,zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt2020:t=arib-std-b67:m=bt2020nc:r=tv:npl=203,format=yuv420p10le" \
   -color_primaries bt2020 -color_trc arib-std-b67 -colorspace bt2020nc -color_range tv \
   -c:v libx265 -preset ultrafast -x265-params log-level=error -c:a aac -shortest "$work/hlg.mp4"
ff -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=$length" -f lavfi -i "sine=frequency=440:duration=$length" -ac 2 \
   -c:v libx264 -pix_fmt yuv420p -preset ultrafast -color_primaries bt709 -color_trc bt709 -colorspace bt709 \
   -color_range tv -c:a aac -shortest "$work/tagged.mp4"
ff -f lavfi -i "testsrc2=size=640x480:rate=25:duration=$length" -f lavfi -i "sine=frequency=440:duration=$length" -ac 2 \
   -c:v libx264 -pix_fmt yuv420p -preset ultrafast -c:a aac -shortest "$work/untagged.mp4"

deinterlace="bwdif=mode=send_frame:parity=auto:deint=interlaced"
tonemap="zscale=tin=arib-std-b67:pin=bt2020:min=bt2020nc:rin=tv:t=linear:npl=203:p=bt709,format=gbrpf32le,tonemap=mobius:param=0.85:desat=0:peak=4.926,zscale=t=bt709:m=bt709:r=tv,format=yuv420p"
# name, source, the filters before the scale, colour tags. The progressive cases are held
# against ffmpeg as convcore ran it before: no deinterlacer (convcore's passes their frames through).
cases=(
  "deinterlace|interlaced.ts|$deinterlace,|bt709 bt709 bt709"
  "tone map|hlg.mp4|$deinterlace,$tonemap,|bt709 bt709 bt709"
  "progressive, tagged|tagged.mp4||bt709 bt709 bt709"
  "progressive, untagged SD|untagged.mp4||smpte170m smpte170m smpte170m"
  "untagged SD, never probed|untagged.mp4||smpte170m smpte170m smpte170m|cold"
)
# What convcore learns when the program probes a file is kept in the account's cache: here a
# folder of the benchmark's own.
export XDG_CACHE_HOME=$work/cache
probe_as_added() { # source
  "$convcore" "$word" -y -i "$work/$1" -t 0.001 "$work/inadd.wmv" >/dev/null
}
forget_probes() {
  rm -rf "$work/cache"
}

via_convcore() { # source
  [ "$cold" != cold ] || forget_probes
  "$convcore" "$word" -y -i "$work/$1" -ss 00:00:00 -t "$(printf '00:00:%02d' "$length")" -vcodec libx264 -y -b 768k \
    -acodec libfaac -ac 2 -ar 44100 -ab 128k -qscale 6 -threads 3 -s '480*320' -vol 100 "$work/convcore.mp4" >/dev/null
}
via_ffmpeg() { # source, filters, tags
  local p t m
  read -r p t m <<<"$3"
  ffmpeg -nostdin -hide_banner -loglevel error -y -i "$work/$1" -t $((length + 1)) -map "0:V:0?" -map "0:a:0?" -c:v libx264 -preset superfast -x264-params subme=0:partitions=none -pix_fmt yuv420p \
    -profile:v baseline -level:v 3.0 -b:v 768k -vf "$2scale=w=480:h=320,setsar=1" -color_primaries "$p" -color_trc "$t" \
    -colorspace "$m" -color_range tv -c:a aac -b:a 128k -ac 2 -ar 44100 -threads 3 -movflags +faststart "$work/ffmpeg.mp4"
}

for c in "${cases[@]}"; do
  IFS='|' read -r name src filters tags cold <<<"$c"
  forget_probes
  [ "$cold" = cold ] || probe_as_added "$src"
  via_ffmpeg "$src" "$filters" "$tags"; via_convcore "$src"   # warm the caches
  read -r ffw ccw ffc ccc < <(alternate "$runs" via_ffmpeg "$src" "$filters" "$tags" --vs via_convcore "$src") || exit 1
  printf '%-26s wall: ffmpeg %.3f s, convcore %.3f s, ratio %.3f;  cpu: ffmpeg %.3f s, convcore %.3f s, ratio %.3f\n' \
    "$name" "$ffw" "$ccw" "$(echo "$ccw / $ffw" | bc -l)" "$ffc" "$ccc" "$(echo "$ccc / $ffc" | bc -l)"
done
printf 'load average while measuring: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
