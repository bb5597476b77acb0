#!/usr/bin/env bash
# Runs one test of the sanitizer tree with a report folder of its own.
# Usage: sanitizer-folder.sh TEST-NAME KEEPMODULES-LIBRARY PROGRAM [ARGS...]
#        (ctest runs it; see tests/CMakeLists.txt)
# The library is preloaded into every process of the test: it keeps libraries mapped to the end
# of each process, so what an unloaded library still held is not taken for a leak
# (tests/sanitizer/keepmodules.cpp).
# When CLIPWRIGHT_SANITIZER_REPORTS names a folder (scripts/test.sh --sanitize sets it), every
# process of the test, the tools it starts included, writes its sanitizer reports into
# <that folder>/<TEST-NAME>/ as asan.<program>.<pid> and ubsan.<program>.<pid>; the later
# log_path wins over the one already in the options. Otherwise the reports go to standard error.
set -euo pipefail
name=$1
export LD_PRELOAD="$2${LD_PRELOAD:+:$LD_PRELOAD}"
shift 2
if [ -n "${CLIPWRIGHT_SANITIZER_REPORTS:-}" ]; then
  dir="$CLIPWRIGHT_SANITIZER_REPORTS/$name"
  mkdir -p "$dir"
  export ASAN_OPTIONS="${ASAN_OPTIONS:-}:log_path=$dir/asan:log_exe_name=1"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-}:log_path=$dir/ubsan:log_exe_name=1"
fi
exec "$@"
