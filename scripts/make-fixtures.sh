#!/usr/bin/env bash
# Generates the small test media into the folder given (the build tree's fixtures/).
# Everything is made with ffmpeg's lavfi sources; nothing large is committed.
set -euo pipefail
out=${1:?usage: make-fixtures.sh OUTDIR}
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

# video + audio
ff -f lavfi -i testsrc2=size=640x480:rate=25:duration=4 -f lavfi -i sine=frequency=440:duration=4 \
   -c:v libx264 -pix_fmt yuv420p -preset ultrafast -c:a aac -shortest av_640x480.mp4
ff -f lavfi -i testsrc2=size=1280x720:rate=25:duration=3 -f lavfi -i sine=frequency=660:duration=3 \
   -c:v libx264 -pix_fmt yuv420p -preset ultrafast -c:a aac -shortest av_1280x720.mp4
ff -f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -f lavfi -i sine=frequency=550:duration=2 \
   -c:v mpeg4 -c:a mp3 -shortest av_320x240.avi
# a width that is not a multiple of 16
ff -f lavfi -i testsrc2=size=853x480:rate=25:duration=2 -f lavfi -i sine=frequency=440:duration=2 \
   -c:v libx264 -pix_fmt yuv420p -preset ultrafast -c:a aac -shortest wide_852x480.mkv
# one stream only
ff -f lavfi -i sine=frequency=440:duration=3 -c:a libmp3lame audio_only.mp3
ff -f lavfi -i sine=frequency=440:duration=3 -c:a aac audio_only.m4a
ff -f lavfi -i testsrc2=size=640x480:rate=25:duration=2 -c:v libx264 -pix_fmt yuv420p -preset ultrafast video_only.mp4
# a steady tone at a known level, for volume checks
ff -f lavfi -i testsrc2=size=320x240:rate=25:duration=3 -f lavfi -i sine=frequency=1000:duration=3 \
   -c:v libx264 -pix_fmt yuv420p -preset ultrafast -c:a aac -af volume=0.25 -shortest tone_320x240.mp4
# bad input
printf 'this is a text file, not a video\n' > not_media.avi
: > zero.mp4
head -c 20000 av_640x480.mp4 > truncated.mp4

# convcore: a 5 s clip that shows which second it is (grey level 60 + 40 per whole second) under
# a white band over the top 40 rows, with a steady 1 kHz tone; for seeking, snapshots and crops
ff -f lavfi -i "color=c=gray:s=320x240:r=25:d=5,format=yuv420p,geq=lum='60+40*trunc(T+0.001)':cb=128:cr=128,drawbox=x=0:y=0:w=320:h=40:color=white:t=fill" \
   -f lavfi -i sine=frequency=1000:duration=5 \
   -c:v libx264 -pix_fmt yuv420p -preset ultrafast -c:a aac -shortest marks_320x240.mp4
# convcore: a truly odd picture size (testsrc keeps it; 4:4:4 lets x264 store it) for the even rule
ff -f lavfi -i testsrc=size=853x481:rate=25:duration=2 -f lavfi -i sine=frequency=440:duration=2 \
   -c:v libx264 -pix_fmt yuv444p -preset ultrafast -c:a aac -shortest odd_853x481.mkv

# edit dialogs: a blue picture framed by borders of four colours, each as wide as a crop amount
# the dialog can set (top 20 red, bottom 30 green, left 40 yellow, right 10 magenta)
ff -f lavfi -i "color=c=blue:s=320x240:r=25:d=2,format=yuv420p,drawbox=x=0:y=0:w=320:h=20:color=red:t=fill,drawbox=x=0:y=210:w=320:h=30:color=lime:t=fill,drawbox=x=0:y=0:w=40:h=240:color=yellow:t=fill,drawbox=x=310:y=0:w=10:h=240:color=magenta:t=fill" \
   -f lavfi -i sine=frequency=440:duration=2 \
   -c:v libx264 -pix_fmt yuv420p -preset ultrafast -c:a aac -shortest borders_320x240.mp4

touch .stamp
