#!/usr/bin/env bash
# The preview's start as the window sees it (Play to the first frame in the panel, the longest
# stall of the main thread during Play, seek and Stop) next to mpv started directly on the same
# file to its first frame, in one run. Starts a virtual X server with openbox when DISPLAY is unset.
# Usage: bench/preview-play.sh [build-dir]   (RUNS=5 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build"
fi
runs=${RUNS:-5}
cmake --build "$build" --target viewcore bench_previewplay bench_viewcorestart >/dev/null
word=$(sed -n 's/^[[:space:]]*AccessToken[[:space:]]*=[[:space:]]*//p' "$build/bin/Config/clipwright.ini" | tr -d '\r')
work=$(mktemp -d)
openbox --sm-disable & wm=$!
trap 'kill $wm; rm -rf "$work"' EXIT
sleep 1
clip=$work/clip_320x240.mp4
ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i testsrc2=size=320x240:rate=25:duration=10 -f lavfi -i sine=frequency=440:duration=10 \
  -c:v libx264 -pix_fmt yuv420p -preset ultrafast -c:a aac -shortest "$clip"
mpv_args=(--no-config --title=Preview --force-window=yes --keepaspect-window=no --hidpi-window-scale=no
  --vo=xv,x11 --ao=pipewire,pulse,alsa,null --x11-name=viewcore --idle=once --keep-open=no
  --no-input-default-bindings --osd-level=0 --load-scripts=no --ytdl=no --no-resume-playback --no-terminal
  --geometry=320x240 --start=0)
echo "== the program's preview"
"$build/bench/bench_previewplay" "$runs" "$clip"
echo "== viewcore and mpv alone, start to first frame"
"$build/bench/bench_viewcorestart" "$runs" "$clip" "$build/bin/viewcore" "$word" "${mpv_args[@]}"
