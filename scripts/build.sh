#!/usr/bin/env bash
# Configures and builds Clipwright (installing what is missing).
# Usage: build.sh [--sanitize] [TARGET...]
#   No target: everything, the tests included; the runnable folder is build/bin.
#   TARGET: only that and what it needs; `clipwright` is the program with its tools and data.
#   --sanitize: the sanitizer tree build-asan instead (clang, AddressSanitizer and
#   UndefinedBehaviorSanitizer, the fuzz targets too).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tree=$root/build
options=()
if [ "${1:-}" = --sanitize ]; then
  shift
  tree=$root/build-asan
  options=(-DCMAKE_CXX_COMPILER=clang++ -DCLIPWRIGHT_SANITIZE=ON)
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$tree" -G Ninja "${options[@]}" >/dev/null
cmake --build "$tree" -j "$(nproc)" "${targets[@]}"
