# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the player benchmarks. What viewcore asks of libmpv, as mpv's own options, so mpv
# run directly does the same work; keep it in step with tools/viewcore/player.cpp
# (viewcore draws into a window of its own of the size asked for, which mpv sizes by --geometry).
mpv_args=(--no-config --title=Preview --force-window=yes --keepaspect-window=no --hidpi-window-scale=no
  --vo=xv,x11 --ao=pipewire,pulse,alsa,null --audio-client-name=viewcore --x11-name=viewcore --idle=once
  --keep-open=no --no-input-default-bindings --input-vo-keyboard=yes --no-window-dragging --osd-level=0
  --load-scripts=no --load-stats-overlay=no --load-osd-console=no --load-auto-profiles=no --ytdl=no
  --no-resume-playback --access-references=no --no-terminal --geometry=320x240 --start=0)
