#!/usr/bin/env bash
# Builds Clipwright and its tests and runs every test headless: one virtual X server for the tests
# that need X11, the offscreen platform for the rest.
#
# --sanitize: the same suite from a tree of its own (build-asan), built by clang with
# AddressSanitizer and UndefinedBehaviorSanitizer, the tools included. Each test writes its
# processes' reports into a folder of its own (build-asan/sanitizer-reports/<test>/, one file per
# process: asan.<program>.<pid>), so a report from a tool that a test started is seen even when
# the test passes, and is known by its test and its process. Two kinds of report fail the run:
# a finding (an error with its stack) and a sanitizer that could not do its check (anything else
# it wrote, e.g. LeakSanitizer failing to stop a thread). The fuzz targets of tests/fuzz are built
# in that tree and run once over their seeds as tests; bench/fuzz.sh fuzzes with them.
# Further arguments go to ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

sanitize=false
if [ "${1:-}" = --sanitize ]; then
  sanitize=true
  shift
fi

if $sanitize; then
  build="$root/build-asan"
  "$root/scripts/build.sh" --sanitize
else
  build="$root/build"
  "$root/scripts/build.sh"
  # The benchmarks are built too (not run): they use the same code and must keep compiling.
  "$root/scripts/build.sh" benches
fi

cd "$build"
# A private runtime folder keeps the tests away from a desktop session's files.
export XDG_RUNTIME_DIR=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

if $sanitize; then
  reports="$build/sanitizer-reports"
  rm -rf "$reports"
  mkdir -p "$reports/outside-tests"
  # Each test's folder is made by scripts/sanitizer-folder.sh, which ctest runs the test through.
  export CLIPWRIGHT_SANITIZER_REPORTS="$reports"
  suppressions="$root/scripts/sanitizer-suppressions"
  # Allocation stacks are unwound by frame pointers: unwinding them from the debug information
  # (fast_unwind_on_malloc=0) would let suppressions see into Qt, but made the encoder tool so
  # slow that conversions ran past the tests' bounds.
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:log_path=$reports/outside-tests/asan:log_exe_name=1"
  export LSAN_OPTIONS="suppressions=$suppressions/leaks.supp:print_suppressions=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/outside-tests/ubsan:log_exe_name=1"
fi

# One test at a time: tests start and end the real tools by name, which would reach into a
# test running beside them. The X server never resets: by default it starts over each time its
# last client leaves, i.e. at the end of every test, and a connection made while it does (the
# next test's first) is refused.
status=0
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure "$@" || status=$?

if $sanitize; then
  # A finding is an error report with its stack; everything else a sanitizer wrote means it could
  # not do its check in that process, which is a fault to find as well.
  findings=0
  failures=0
  while IFS= read -r -d '' f; do
    rel=${f#"$reports"/}
    test=${rel%/*}
    file=${rel##*/}               # asan.<program>.<pid>
    pid=${file##*.}
    program=${file#*.}
    program=${program%.*}
    if grep -qE '==ERROR: |: runtime error: ' "$f" && grep -qE '^ +#[0-9]+ ' "$f"; then
      findings=$((findings + 1))
      what="finding"
      first=$(grep -m1 -E '==ERROR: |: runtime error: ' "$f")
    else
      failures=$((failures + 1))
      what="sanitizer failed to check"
      first=$(grep -m1 -E '[^[:space:]]' "$f")
    fi
    echo "==== $what: test $test, process $program (pid $pid): $first" >&2
    cat "$f" >&2
  done < <(find "$reports" -type f -print0 | sort -z)
  if [ $((findings + failures)) -gt 0 ]; then
    echo "Sanitizer reports: $findings finding(s), $failures failed check(s); the files are in $reports" >&2
    status=1
  fi
fi
exit $status
