#!/usr/bin/env bash
# Installs what Clipwright needs to build, run and test, from Debian's packages.
# Idempotent: asks dpkg first and only runs apt-get when something is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  libxcb1-dev libsm-dev
  ffmpeg
  libmpv-dev mpv
  xvfb xauth openbox xdotool x11-utils
  imagemagick
  fonts-dejavu-core
  dbus
  xdg-utils
  at-spi2-core python3-pyatspi
  # the encoder tool reads inputs with ffmpeg's own libraries
  libavformat-dev libavcodec-dev libavutil-dev
  # sanitizer and fuzzing builds
  clang libclang-rt-14-dev llvm
  # the linker (much faster than the default one on the test programs)
  lld
  # the Debian package and its checks
  dpkg-dev fakeroot file lintian appstream desktop-file-utils
  # Wayland sessions: a headless compositor with XWayland, and Qt's Wayland plugin
  weston xwayland qt6-wayland
  # benchmarks
  hyperfine
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
