#!/usr/bin/env bash
# Builds Clipwright and runs every test headless: one virtual X server for the tests that
# need X11, the offscreen platform for the rest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
# The benchmarks are built too (not run): they use the same code and must keep compiling.
cmake --build "$root/build" --target benches
cd "$root/build"
# A private runtime folder keeps the tests away from a desktop session's files.
export XDG_RUNTIME_DIR=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
# One test at a time: tests start and end the real tools by name, which would reach into a
# test running beside them.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure "$@"
