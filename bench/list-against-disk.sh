#!/usr/bin/env bash
# The file list against the disk, a long series: COUNT generated sequences of user actions with
# the scripted encoder (tests/ui/tst_listagainstdisk.cpp; CI runs its fixed set), from seed
# FIRST on, in batches so that a failure names its seed early. Ends with failure at the first
# sequence that breaks a rule, printing its seed and steps.
# Usage: bench/list-against-disk.sh [COUNT] [FIRST] [build-dir]   (10000, 1000, build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
count=${1:-10000}
first=${2:-1000}
build=${3:-$root/build}
cmake --build "$build" --target ui_tst_listagainstdisk >/dev/null
batch=250
done_count=0
start=$(date +%s)
while [ "$done_count" -lt "$count" ]; do
  n=$(( count - done_count < batch ? count - done_count : batch ))
  seed=$(( first + done_count ))
  # A batch may take longer than QtTest's five minutes for one test function on a busy machine.
  if ! CLIPWRIGHT_LIST_SEQUENCES=$n CLIPWRIGHT_LIST_FIRST_SEED=$seed QT_QPA_PLATFORM=offscreen QTEST_FUNCTION_TIMEOUT=3600000 \
       "$build/tests/ui_tst_listagainstdisk" scriptedSequences >"$build/list-against-disk.log" 2>&1; then
    grep -E 'FAIL|seed' "$build/list-against-disk.log" | head -20
    echo "after $done_count clean sequences: a sequence broke a rule (log: $build/list-against-disk.log)"
    exit 1
  fi
  done_count=$(( done_count + n ))
  echo "$done_count sequences clean (seeds $first to $(( first + done_count - 1 ))), $(( $(date +%s) - start )) s"
done
