#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Adding 500 files to the window (probes beside it) vs a bare ffprobe one after another, with the
# main thread's longest stall; start-up with a 100 000-line history; the log window's appends and
# memory; and one probe against one ffprobe (bench/probe-pair.sh), in the same run.
# Arguments pick parts: log, startup, add [N], hostile, probe. Run it nice'd on a shared machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" >/dev/null
cmake --build "$root/build" --target bench_addfile >/dev/null
echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
rest=()
for a in "$@"; do [ "$a" = probe ] || rest+=("$a"); done
if [ $# -eq 0 ] || [ ${#rest[@]} -gt 0 ]; then
  "$root/build/bench/bench_addfile" "${rest[@]}"
fi
if [ $# -eq 0 ] || [ ${#rest[@]} -lt $# ]; then
  "$root/bench/probe-pair.sh" "$root/build"
fi
