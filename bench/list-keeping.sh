#!/usr/bin/env bash
# What keeping the list on disk costs the window's thread per change, for a list of 1,000 rows
# (the figure must stay under 5 ms), with the writer thread's own figures. Arguments: rows
# changes. Run it nice'd on a shared machine; the load is printed with the figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" >/dev/null
cmake --build "$root/build" --target bench_listkeeper >/dev/null
echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
"$root/build/bench/bench_listkeeper" "$@"
