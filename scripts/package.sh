#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Clipwright and its Debian package, clipwright_<version>_<architecture>.deb (the
# machine's own, as dpkg names it: amd64, arm64 ...), into dist/.
# Usage: scripts/package.sh [output folder]
# The package's Depends come from its binaries (dpkg-shlibdeps) plus ffmpeg, which the encoder
# tool runs, and the libavformat it loads. Install it with:
#   sudo apt-get install ./dist/clipwright_*_$(dpkg --print-architecture).deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/dist}
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
# The program pulls in its tools, its data and the package's files; the tests are not needed.
cmake --build "$root/build" -j "$(nproc)" --target clipwright
mkdir -p "$out"
# cpack lays the files out as root owns them; its scratch folder stays inside the output folder.
(cd "$root/build" && cpack -G DEB -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
arch=$(dpkg --print-architecture)
deb=$(ls -t "$out"/clipwright_*_"$arch".deb | head -n1)
if command -v lintian >/dev/null; then
  # Errors fail the build; warnings are shown.
  lintian --fail-on error "$deb"
fi
echo "$deb"
