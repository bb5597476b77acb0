#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the README's screenshot: the real program on a virtual X server, three clips added
# through the Add dialog with real input events and converted with Start. Writes
# docs/screenshot.png and the manual's copy of it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs/screenshot.png}
"$root/scripts/build.sh" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/you/Videos" "$work/run"
chmod 700 "$work/run"
fx="$root/build/fixtures"
cp "$fx/av_1280x720.mp4" "$work/home/you/Videos/Holiday in the Alps.mp4"
cp "$fx/av_640x480.mp4" "$work/home/you/Videos/Birthday party.mp4"
cp "$fx/av_320x240.avi" "$work/home/you/Videos/Old camcorder tape.avi"
mkdir -p "$(dirname "$out")"

HOME="$work/home/you" XDG_RUNTIME_DIR="$work/run" xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -e
  openbox --sm-disable >/dev/null 2>&1 &
  sleep 0.5
  "$0/build/bin/clipwright" >/dev/null 2>&1 &
  for i in $(seq 50); do w=$(xdotool search --onlyvisible --name "^Clipwright$" | head -1) && [ -n "$w" ] && break; sleep 0.1; done
  xdotool mousemove --window "$w" 51 60 click 1
  for i in $(seq 50); do d=$(xdotool search --onlyvisible --name "^Open" | head -1) && [ -n "$d" ] && break; sleep 0.1; done
  xdotool windowactivate --sync "$d"
  sleep 0.5
  xdotool type --delay 5 "\"$HOME/Videos/Holiday in the Alps.mp4\" \"$HOME/Videos/Birthday party.mp4\" \"$HOME/Videos/Old camcorder tape.avi\""
  xdotool key Return
  sleep 4
  # Select the first row and Start; the picture is taken once the second file is under way.
  xdotool mousemove --window "$w" 100 133 click 1
  xdotool mousemove --window "$w" 698 505 click 1
  for i in $(seq 150); do [ -e "$HOME/VANTREL/Birthday party.mp4" ] && break; sleep 0.2; done
  sleep 1.2
  xdotool mousemove --window "$w" 300 380
  import -window "$w" "$1"
  kill %2
' "$root" "$out"
# The manual shows the same picture.
if [ $# -eq 0 ]; then cp "$out" "$root/data/help/clipwright-main.png"; fi
echo "wrote $out"
