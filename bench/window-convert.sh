#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A conversion through the real window against ffmpeg only decoding the same source: the program
# is started with the file (it is added and probed as when dropped), Start is pressed (Ctrl+Return)
# and the time runs until the converted file appears under its name, which convcore gives it only
# when it is complete. The profile is the first one on a new machine (480x320 H.264). RUNS rounds
# (3 by default), each in a new home folder, alternating with the decoding; medians and ratio.
# Usage: bench/window-convert.sh [build-dir] [source]   (default source: the 6 s 4K60 HLG clip
#   that bench/convcore-floor.sh makes in <build-dir>/bench-media)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
src=${2:-$build/bench-media/hdr4k.mp4}
runs=${RUNS:-3}
[ -s "$src" ] || { echo "no source: run bench/convcore-floor.sh $build hdr4k first, or name one" >&2; exit 1; }
[ -x "$build/bin/clipwright" ] || { echo "build the program first: $build/bin/clipwright is missing" >&2; exit 1; }
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$src"
fi
. "$root/bench/timing.sh"

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
now() { date +%s.%N; }
decode=() window=()
for _ in $(seq "$runs"); do
  read -r w _ < <(seconds ffmpeg -nostdin -hide_banner -loglevel error -i "$src" -map 0:V:0 -map "0:a:0?" -f null -) || exit 1
  decode+=("$w")

  rm -rf "$home" && mkdir "$home" # a killed program leaves its list to be restored
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache XDG_DATA_HOME=$home/.local/share \
    "$build/bin/clipwright" "$src" 2>/dev/null &
  pid=$!
  wid=$(xdotool search --sync --name '^Clipwright$' | head -1)
  # The file is added and probed by then (under a second here); Start before that would find no row.
  sleep 5
  xdotool windowfocus --sync "$wid"
  s=$(now)
  xdotool key --window "$wid" ctrl+Return
  until [ -n "$(find "$home" -name '.*' -prune -o -name "$(basename "${src%.*}").*" -print -quit)" ]; do sleep 0.05; done
  window+=("$(echo "$(now) - $s" | bc)")
  kill "$pid"; wait "$pid" 2>/dev/null || true
done
dw=$(printf '%s\n' "${decode[@]}" | median)
ww=$(printf '%s\n' "${window[@]}" | median)
printf '%s: decode %.2f s, through the window %.2f s, ratio %.2f (rounds: %s against %s)\n' "$(basename "$src")" \
  "$dw" "$ww" "$(echo "$ww / $dw" | bc -l)" "${window[*]}" "${decode[*]}"
printf 'load average while measuring: %s (%s cores)\n' "$(cut -d' ' -f1-3 /proc/loadavg)" "$(nproc)"
