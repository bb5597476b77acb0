#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes each parser of outside input for SECONDS seconds, one target after another, starting
# from its committed seeds (tests/fuzz/seeds/<target>) and from what earlier runs in the same
# build tree found. The targets are built in the sanitizer tree (scripts/test.sh --sanitize).
# A crash or a broken rule stops that target and leaves its input in <build>/fuzz-findings;
# the script then ends with failure. It prints the executions each target managed.
# Usage: bench/fuzz.sh [--built] SECONDS [build-dir] [target...]   (build-dir: build-asan)
#   --built: the targets are built already (CI runs this beside the tests of the same tree, whose
#   script builds it: two builds of one tree at once would collide).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_first=true
if [ "${1:-}" = --built ]; then
  build_first=false
  shift
fi
seconds=${1:?usage: bench/fuzz.sh [--built] SECONDS [build-dir] [target...]}
build=${2:-$root/build-asan}
shift $(( $# >= 2 ? 2 : 1 ))
if $build_first; then
  cmake --build "$build" --target fuzzers >/dev/null
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for seeds in "$root"/tests/fuzz/seeds/*/; do
    targets+=("$(basename "$seeds")")
  done
fi

findings="$build/fuzz-findings"
mkdir -p "$findings"
status=0
printf '%-22s %8s %14s  %s\n' target seconds executions result
for t in "${targets[@]}"; do
  corpus="$build/fuzz-corpus/$t"
  mkdir -p "$corpus"
  log="$build/fuzz-$t.log"
  result=clean
  # Reports from the sanitizers stop the run as a finding too.
  if ! ASAN_OPTIONS="halt_on_error=1:detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
       "$build/fuzz/$t" -max_total_time="$seconds" -timeout=60 -print_final_stats=1 \
       -artifact_prefix="$findings/$t-" "$corpus" "$root/tests/fuzz/seeds/$t" >"$log" 2>&1; then
    result="FOUND something: see $log and $findings"
    status=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  printf '%-22s %8s %14s  %s\n' "$t" "${took:-?}" "${runs:-?}" "$result"
done
exit $status
