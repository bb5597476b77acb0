#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Clipwright (installing what is missing) and starts it. Only the program, its two tools
# and its data are built; scripts/test.sh builds the tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" clipwright
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Clipwright is a desktop program and there is no display here." >&2
  echo "Run it on a virtual X server instead:  xvfb-run -a -s '-screen 0 1280x1024x24' $root/build/bin/clipwright" >&2
  exit 1
fi
exec "$root/build/bin/clipwright"
