#!/usr/bin/env bash
# Adding files (probe + record) vs a bare ffprobe, and the cost of log appends as the log grows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" >/dev/null
cmake --build "$root/build" --target bench_addfile >/dev/null
"$root/build/bench/bench_addfile"
