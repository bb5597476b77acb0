#!/usr/bin/env bash
# Adding 500 files to the window (probes beside it) vs a bare ffprobe one after another, with the
# main thread's longest stall; start-up with a 100 000-line history; the log window's appends and
# memory. Arguments pick parts: log, startup, add [N].
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" >/dev/null
cmake --build "$root/build" --target bench_addfile >/dev/null
"$root/build/bench/bench_addfile" "$@"
