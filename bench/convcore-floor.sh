#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Conversions against their floor: convcore converting a camera or phone clip with a factory
# profile's command line, against ffmpeg only decoding the same source to nothing (every stream,
# the decoders' default threads, as in the conversion). Four kinds of source:
#   4K60 HLG HEVC 10-bit, 6 s  -> 640x360 (the wide screen profile; tone mapped)
#   1080p30 H.264 with grain, 20 s -> 480x320 (letterboxed to 480x270 as the program asks)
#   1080i25 H.264, 10 s -> 480x320 (deinterlaced)
#   4K30 H.264 with grain, 6 s -> 640x360
# RUNS times each, the two alternating so both see the same load; medians of wall and CPU time,
# and their ratio. Each file is probed first, as the program does when it is added.
# The sources are made once into <build-dir>/bench-media (a few minutes: x265 at 4K is slow).
# Usage: bench/convcore-floor.sh [build-dir] [kind...]   (kinds: hdr4k h264-1080p 1080i h264-4k;
#   RUNS=5 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift $(($# > 0 ? 1 : 0))
runs=${RUNS:-5}
. "$root/bench/convcore-common.sh"
media=$build/bench-media
mkdir -p "$media"
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
tone() { ff -f lavfi -i "sine=frequency=440:duration=$1" -ac 2 -ar 48000 "$2"; }

make_sources() {
  if [ ! -s "$media/hdr4k.mp4" ]; then
    echo "making the 4K HLG source (once)..." >&2
    tone 6 "$media/tone6.wav"
    # A moving, detailed picture with highlights above SDR white, in HLG as a phone writes it.
    ff -f lavfi -i "testsrc2=size=3840x2160:rate=60:duration=6" -i "$media/tone6.wav" \
       -vf "noise=alls=6:allf=t,setparams=color_primaries=bt709:color_trc=bt709:colorspace=bt709:range=tv,zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt2020:t=arib-std-b67:m=bt2020nc:r=tv:npl=203,format=yuv420p10le" \
       -color_primaries bt2020 -color_trc arib-std-b67 -colorspace bt2020nc -color_range tv \
       -c:v libx265 -preset ultrafast -b:v 40M -x265-params log-level=error -tag:v hvc1 -c:a aac -b:a 192k \
       -shortest "$media/hdr4k.mp4"
  fi
  if [ ! -s "$media/h264-1080p.mp4" ]; then
    echo "making the 1080p source (once)..." >&2
    tone 20 "$media/tone20.wav"
    ff -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=20" -i "$media/tone20.wav" -vf "noise=alls=12:allf=t" \
       -c:v libx264 -preset veryfast -b:v 16M -pix_fmt yuv420p -c:a aac -b:a 192k -shortest "$media/h264-1080p.mp4"
  fi
  if [ ! -s "$media/1080i.ts" ]; then
    echo "making the 1080i source (once)..." >&2
    tone 10 "$media/tone10.wav"
    ff -f lavfi -i "testsrc2=size=1920x1080:rate=50:duration=10" -i "$media/tone10.wav" \
       -vf "noise=alls=8:allf=t,tinterlace=mode=interleave_top,setfield=tff" -c:v libx264 -preset veryfast -b:v 16M \
       -flags +ildct+ilme -top 1 -pix_fmt yuv420p -c:a mp2 -b:a 192k -shortest "$media/1080i.ts"
  fi
  if [ ! -s "$media/h264-4k.mp4" ]; then
    echo "making the 4K H.264 source (once)..." >&2
    tone 6 "$media/tone6.wav"
    ff -f lavfi -i "testsrc2=size=3840x2160:rate=30:duration=6" -i "$media/tone6.wav" -vf "noise=alls=8:allf=t" \
       -c:v libx264 -preset veryfast -b:v 45M -pix_fmt yuv420p -c:a aac -b:a 192k -shortest "$media/h264-4k.mp4"
  fi
}
make_sources

# kind | source | length | the profile's size options
cases=(
  "hdr4k|hdr4k.mp4|6|-s 640*360"
  "h264-1080p|h264-1080p.mp4|20|-padtop 25 -padbottom 25 -s 480*270"
  "1080i|1080i.ts|10|-padtop 25 -padbottom 25 -s 480*270"
  "h264-4k|h264-4k.mp4|6|-s 640*360"
)
wanted=("$@")

export XDG_CACHE_HOME=$work/cache
probe_as_added() { # source
  "$convcore" "$word" -y -i "$media/$1" -t 0.001 "$work/inadd.wmv" >/dev/null
}
via_convcore() { # source, length, size options
  # shellcheck disable=SC2086  # the size options are words
  "$convcore" "$word" -y -i "$media/$1" -ss 00:00:00 -t "$(printf '00:00:%02d' "$2")" -vcodec libx264 -b 1500k \
    -acodec libfaac -ac 2 -ar 44100 -ab 128k -qscale 6 -threads 3 $3 -vol 100 "$work/convcore.mp4" >/dev/null
}
decode_only() { # source
  ffmpeg -nostdin -hide_banner -loglevel error -i "$media/$1" -map 0:V:0 -map "0:a:0?" -f null - >/dev/null
}

for c in "${cases[@]}"; do
  IFS='|' read -r kind src length size <<<"$c"
  if [ ${#wanted[@]} -gt 0 ] && [[ " ${wanted[*]} " != *" $kind "* ]]; then
    continue
  fi
  probe_as_added "$src"
  decode_only "$src"; via_convcore "$src" "$length" "$size"   # warm the caches
  read -r dw cw dc cc < <(alternate "$runs" decode_only "$src" --vs via_convcore "$src" "$length" "$size") || exit 1
  printf '%-11s wall: decode %6.2f s, convcore %6.2f s, ratio %.2f;  cpu: decode %6.2f s, convcore %6.2f s, ratio %.2f\n' \
    "$kind" "$dw" "$cw" "$(echo "$cw / $dw" | bc -l)" "$dc" "$cc" "$(echo "$cc / $dc" | bc -l)"
done
printf 'load average while measuring: %s (%s cores)\n' "$(cut -d' ' -f1-3 /proc/loadavg)" "$(nproc)"
