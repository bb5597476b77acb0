#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Conversion run overhead: three 20 s 1280x720 clips through the run vs. the same encoder
# commands back to back, and the main thread's longest stall meanwhile.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" >/dev/null
cmake --build "$root/build" --target bench_conversionrun >/dev/null
"$root/build/bench/bench_conversionrun" "${1:-2}"
