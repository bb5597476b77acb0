#!/usr/bin/env bash
# The list survives a kill, through the real window on a virtual X server: three clips named on
# the command line, Start, the program killed (SIGKILL) while it converts the second; started
# again, Yes, Start. The outputs are compared with those of the same list converted without a
# break. Screenshots and the comparison go to the folder given (default /tmp/restore-after-kill).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-/tmp/restore-after-kill}
"$root/scripts/install-deps.sh" >/dev/null
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" --target clipwright convcore viewcore clipwright_data >/dev/null
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Three different clips, so that a file converted under another row's name would show.
for clip in A:6:440 B:8:550 C:7:660; do
  IFS=: read -r name seconds tone <<<"$clip"
  ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=$seconds" \
    -f lavfi -i "sine=frequency=$tone:duration=$seconds" -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
    -c:a aac -shortest "$work/$name.mp4"
done

# Runs the program for one home folder; "$2" names the steps: "whole" converts the list without a
# break, "killed" kills it during the second file and starts it again.
session() {
  local home=$1 steps=$2
  mkdir -p "$home/Videos" "$home/run"
  chmod 700 "$home/run"
  cp "$work"/[ABC].mp4 "$home/Videos/"
  HOME="$home" XDG_RUNTIME_DIR="$home/run" xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    set -euo pipefail
    bin=$0 steps=$1 shots=$2
    openbox --sm-disable >/dev/null 2>&1 &
    sleep 0.5
    window() { for i in $(seq 100); do w=$(xdotool search --onlyvisible --name "^Clipwright$" | head -1) && [ -n "$w" ] && { echo "$w"; return; }; sleep 0.1; done; return 1; }
    rows() { grep -c "\"SourceFile\"" "$HOME/.local/share/clipwright/list/list.json" 2>/dev/null || true; }
    "$bin" "$HOME/Videos/A.mp4" "$HOME/Videos/B.mp4" "$HOME/Videos/C.mp4" >"$HOME/first.log" 2>&1 &
    pid=$!
    w=$(window)
    for i in $(seq 300); do [ "$(rows)" = 3 ] && break; sleep 0.1; done
    echo "list kept with $(rows) rows"
    xdotool mousemove --window "$w" 100 133 click 1
    xdotool mousemove --window "$w" 698 505 click 1
    if [ "$steps" = whole ]; then
      for i in $(seq 600); do [ -e "$HOME/VANTREL/C.mp4" ] && break; sleep 0.2; done
      sleep 1
      kill $pid; wait $pid || true
      exit 0
    fi
    for i in $(seq 600); do [ -e "$HOME/VANTREL/A.mp4" ] && break; sleep 0.1; done
    sleep 1.5
    import -window root "$shots/1-converting-before-kill.png"
    stat -c %Y "$HOME/VANTREL/A.mp4" > "$HOME/a-time"
    kill -9 $pid
    wait $pid || true
    echo "killed while converting; output folder: $(ls "$HOME/VANTREL" | tr "\n" " ")"

    "$bin" >"$HOME/second.log" 2>&1 &
    pid=$!
    for i in $(seq 100); do [ "$(xdotool search --onlyvisible --name "^Clipwright$" | wc -l)" -ge 2 ] && break; sleep 0.1; done
    sleep 0.5
    import -window root "$shots/2-restore-question.png"
    xdotool key Return
    sleep 1
    import -window root "$shots/3-restored.png"
    w=$(window)
    xdotool mousemove --window "$w" 100 133 click 1
    xdotool mousemove --window "$w" 698 505 click 1
    for i in $(seq 600); do [ -e "$HOME/VANTREL/C.mp4" ] && break; sleep 0.2; done
    sleep 1.5
    import -window root "$shots/4-finished.png"
    [ "$(stat -c %Y "$HOME/VANTREL/A.mp4")" = "$(cat "$HOME/a-time")" ] && echo "A.mp4 was not converted again"
    kill $pid; wait $pid || true
  ' "$root/build/bin/clipwright" "$steps" "$out"
}

session "$work/whole" whole
session "$work/killed" killed
{
  echo "outputs after a run without a break, and after the kill and Yes:"
  (cd "$work/whole/VANTREL" && sha256sum -- *) | sed 's/^/  whole   /'
  (cd "$work/killed/VANTREL" && sha256sum -- *) | sed 's/^/  killed  /'
  if diff <(cd "$work/whole/VANTREL" && sha256sum -- *) <(cd "$work/killed/VANTREL" && sha256sum -- *) >/dev/null; then
    echo "the same files, byte for byte"
  else
    echo "THE OUTPUTS DIFFER"
    exit 1
  fi
} | tee "$out/comparison.txt"
