#!/usr/bin/env bash
# A folder of converted files deleted at once: what the window's thread spends turning every
# converted row ready (the figure must stay under 100 ms in all for 5,000 rows). Argument: rows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" >/dev/null
cmake --build "$root/build" --target bench_convertedwatch >/dev/null
echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
"$root/build/bench/bench_convertedwatch" "$@"
