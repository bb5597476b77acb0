#!/usr/bin/env bash
# Builds Clipwright and runs every test headless: one virtual X server for the tests that
# need X11, the offscreen platform for the rest.
#
# --sanitize: the same suite from a tree of its own (build-asan), built by clang with
# AddressSanitizer and UndefinedBehaviorSanitizer, the tools included. Any report from any of
# our processes fails the run, also one from a tool that a test started and whose end the test
# did not look at. The fuzz targets of tests/fuzz are built in that tree and run once over their
# seeds as tests; bench/fuzz.sh fuzzes with them.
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
  "$root/scripts/install-deps.sh"
  flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
  cmake --build "$build" -j "$(nproc)"
else
  build="$root/build"
  "$root/scripts/build.sh"
  # The benchmarks are built too (not run): they use the same code and must keep compiling.
  cmake --build "$build" --target benches
fi

cd "$build"
# A private runtime folder keeps the tests away from a desktop session's files.
export XDG_RUNTIME_DIR=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"
reports=""
trap 'rm -rf "$XDG_RUNTIME_DIR" ${reports:+"$reports"}' EXIT

if $sanitize; then
  # Reports go to files, one per process, so that a report from a child process is seen even
  # when the test that started it passes.
  reports=$(mktemp -d)
  suppressions="$root/scripts/sanitizer-suppressions"
  # Allocation stacks are unwound by frame pointers: unwinding them from the debug information
  # (fast_unwind_on_malloc=0) would let suppressions see into Qt, but made the encoder tool so
  # slow that conversions ran past the tests' bounds.
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:log_path=$reports/asan"
  export LSAN_OPTIONS="suppressions=$suppressions/leaks.supp:print_suppressions=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
fi

# One test at a time: tests start and end the real tools by name, which would reach into a
# test running beside them. The X server never resets: by default it starts over each time its
# last client leaves, i.e. at the end of every test, and a connection made while it does (the
# next test's first) is refused.
status=0
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure "$@" || status=$?

if $sanitize && [ -n "$(ls -A "$reports")" ]; then
  echo "Sanitizer reports:" >&2
  for f in "$reports"/*; do
    echo "==== $f" >&2
    cat "$f" >&2
  done
  status=1
fi
exit $status
