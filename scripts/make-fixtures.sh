#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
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
# ... and one in 4:2:0, which MPEG-4 Part 2 can store (zimg refuses to size it)
ff -f lavfi -i testsrc2=size=853x481:rate=25:duration=1 -vf "scale=853:481,format=yuv420p" -c:v mpeg4 -q:v 3 odd420_853x481.avi

# viewcore: a 4 s clip whose whole picture changes with every frame (its hue turns), with a tone
ff -f lavfi -i "testsrc2=size=320x240:rate=25:duration=4,hue=H=2*PI*t" -f lavfi -i sine=frequency=440:duration=4 \
   -c:v libx264 -pix_fmt yuv420p -preset ultrafast -c:a aac -shortest moving_320x240.mp4

# convcore, media as users bring it. Plain light grey pictures, so black bars show where they are.
# anamorphic PAL DVD-style MPEG-2: stored 720x576, shown 16:9 (1024x576); a white band over the
# displayed left quarter (stored columns 0-179) shows where a crop cuts
ff -f lavfi -i "color=c=0xB0B0B0:s=720x576:r=25:d=2,drawbox=x=0:y=0:w=180:h=576:color=white:t=fill" \
   -f lavfi -i sine=frequency=440:duration=2 -vf setdar=16/9 -c:v mpeg2video -b:v 2M -c:a mp2 -shortest \
   anamorphic_720x576.mpg
# NTSC DV: stored 720x480, shown 4:3 (640x480)
ff -f lavfi -i "color=c=0xB0B0B0:s=720x480:r=30000/1001:d=1" -f lavfi -i sine=frequency=440:duration=1:sample_rate=48000 \
   -c:v dvvideo -pix_fmt yuv411p -aspect 4:3 -c:a pcm_s16le -ac 2 -shortest dv_720x480.avi
# a phone's portrait clip stored sideways: 320x240 with a rotate tag, a white box in the stored
# top-left corner
ff -f lavfi -i "color=c=0xB0B0B0:s=320x240:r=25:d=2,drawbox=x=0:y=0:w=80:h=60:color=white:t=fill" \
   -c:v libx264 -pix_fmt yuv420p -preset ultrafast sideways_plain.mp4
ff -i sideways_plain.mp4 -c copy -metadata:s:v:0 rotate=90 sideways_320x240.mp4
# the same turned the other way (shown 240x320), and upside down (shown as stored)
ff -i sideways_plain.mp4 -c copy -metadata:s:v:0 rotate=270 turned_270_320x240.mp4
ff -i sideways_plain.mp4 -c copy -metadata:s:v:0 rotate=180 upside_down_320x240.mp4
rm sideways_plain.mp4
# a truly odd width with square pixels, plain, for the bars in each zoom mode
ff -f lavfi -i "color=c=0xB0B0B0:s=853x480:r=25:d=1,format=yuv444p" -c:v libx264 -pix_fmt yuv444p -preset ultrafast grey_853x480.mkv
# an 8 s Matroska file of which only the first 150 KB are left: its header still says 8 s
ff -f lavfi -i testsrc2=size=640x480:rate=25:duration=8 -f lavfi -i sine=frequency=440:duration=8 \
   -c:v libx264 -pix_fmt yuv420p -preset ultrafast -c:a aac -shortest whole_8s.mkv
head -c 150000 whole_8s.mkv > cut_short.mkv
rm whole_8s.mkv
# a 4 s MPEG transport stream with 30 KB in its middle overwritten: damaged, but readable past it
ff -f lavfi -i testsrc2=size=320x240:rate=25:duration=4 -f lavfi -i sine=frequency=440:duration=4 \
   -c:v mpeg2video -b:v 1M -c:a mp2 -shortest damaged_middle.ts
head -c 30000 /dev/zero | tr '\0' '\377' \
  | dd of=damaged_middle.ts bs=1 seek=$(( $(stat -c %s damaged_middle.ts) / 2 )) conv=notrunc status=none
# 3.92 s: a fraction after the last whole second
ff -f lavfi -i "color=c=0xB0B0B0:s=320x240:r=25:d=3.92" -f lavfi -i sine=frequency=440:duration=3.92 \
   -c:v libx264 -pix_fmt yuv420p -preset ultrafast -c:a aac clip_3.92s.mp4
# variable frame timing: frames 20 to 50 ms apart
ff -f lavfi -i "testsrc2=size=320x240:rate=25:duration=3,settb=1/1000,setpts='N*40+10*mod(N,3)'" \
   -f lavfi -i sine=frequency=440:duration=3 -c:v libx264 -pix_fmt yuv420p -preset ultrafast -c:a aac \
   -vsync vfr -shortest vfr_3s.mkv
# a full-HD source for the H.264 profile of the source's own size
ff -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=1 -f lavfi -i sine=frequency=440:duration=1 \
   -c:v libx264 -pix_fmt yuv420p -preset ultrafast -c:a aac -shortest av_1920x1080.mp4
# a VBR MP3 without the header that gives its length: 6 s of which ffmpeg guesses about 15 from
# the bit rate of its quiet start
ff -f lavfi -i "anullsrc=d=3:r=44100:cl=mono" -f lavfi -i "anoisesrc=d=3:a=0.5" \
   -filter_complex "[0][1]concat=n=2:v=0:a=1" -c:a libmp3lame -q:a 0 -write_xing 0 vbr_no_header.mp3

# guards: a clip long enough that a conversion of it is still running while a test looks at it
ff -f lavfi -i testsrc2=size=320x240:rate=5:duration=300 -f lavfi -i sine=frequency=440:duration=300 \
   -c:v libx264 -pix_fmt yuv420p -preset ultrafast -c:a aac -b:a 32k -shortest long_320x240.mp4

# edit dialogs: a blue picture framed by borders of four colours, each as wide as a crop amount
# the dialog can set (top 20 red, bottom 30 green, left 40 yellow, right 10 magenta)
ff -f lavfi -i "color=c=blue:s=320x240:r=25:d=2,format=yuv420p,drawbox=x=0:y=0:w=320:h=20:color=red:t=fill,drawbox=x=0:y=210:w=320:h=30:color=lime:t=fill,drawbox=x=0:y=0:w=40:h=240:color=yellow:t=fill,drawbox=x=310:y=0:w=10:h=240:color=magenta:t=fill" \
   -f lavfi -i sine=frequency=440:duration=2 \
   -c:v libx264 -pix_fmt yuv420p -preset ultrafast -c:a aac -shortest borders_320x240.mp4

# What cameras and phones record, each made from a known SDR or progressive pattern, so a test
# can hold the conversion against the picture it should give back.
# HDR: testsrc2 at 720x480 in BT.2020 10-bit with SDR white at HLG's and PQ's reference white
# (203 cd/m2), where HDR cameras put it; HLG in HEVC (as phones record), PQ in H.264 High 10.
hdr_from_sdr() { # transfer, then encoder arguments and the output
  local trc=$1; shift
  ff -f lavfi -i testsrc2=size=720x480:rate=25:duration=1 \
     -vf "setparams=color_primaries=bt709:color_trc=bt709:colorspace=bt709:range=tv,zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt2020:t=$trc:m=bt2020nc:r=tv:npl=203,format=yuv420p10le" \
     -color_primaries bt2020 -color_trc "$trc" -colorspace bt2020nc -color_range tv "$@"
}
hdr_from_sdr arib-std-b67 -c:v libx265 -preset ultrafast -x265-params log-level=error:crf=12 -tag:v hvc1 hdr_hlg_720x480.mp4
hdr_from_sdr smpte2084 -c:v libx264 -preset ultrafast -crf 12 hdr_pq_720x480.mp4
# HLG long enough to be watched: a player shows its own window a second after the first frame
ff -f lavfi -i testsrc2=size=320x240:rate=25:duration=3 \
   -vf "setparams=color_primaries=bt709:color_trc=bt709:colorspace=bt709:range=tv,zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt2020:t=arib-std-b67:m=bt2020nc:r=tv:npl=203,format=yuv420p10le" \
   -color_primaries bt2020 -color_trc arib-std-b67 -colorspace bt2020nc -color_range tv -c:v libx265 -preset ultrafast \
   -x265-params log-level=error:crf=12 -tag:v hvc1 hdr_hlg_3s_320x240.mp4
# a phone's HLG clip in full HD, stored sideways with a quarter turn to apply (shown 1080x1920)
ff -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=0.4 \
   -vf "setparams=color_primaries=bt709:color_trc=bt709:colorspace=bt709:range=tv,zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt2020:t=arib-std-b67:m=bt2020nc:r=tv:npl=203,format=yuv420p10le" \
   -color_primaries bt2020 -color_trc arib-std-b67 -colorspace bt2020nc -color_range tv -c:v libx265 -preset ultrafast \
   -x265-params log-level=error:crf=12 -tag:v hvc1 hdr_hlg_upright.mp4
# (the turn is set on a copy: an encoding ffmpeg drops the rotate tag)
ff -i hdr_hlg_upright.mp4 -c copy -metadata:s:v:0 rotate=90 hdr_hlg_turned_1920x1080.mp4
rm hdr_hlg_upright.mp4
# Interlaced: a 50p pattern woven into 25 frames of two fields each. DV-like 720x576, bottom
# field first, in AVI, which states no field order: bars of light and colour sliding sideways,
# smooth from top to bottom (combs where fields are woven, nothing for a deinterlacer to guess;
# tst_convcore_camera.cpp draws the same pattern at 25p as the ideal picture). 1080i, top field
# first, from testsrc2, coded as interlaced H.264 in a transport stream.
bars="color=c=gray:s=1440x576:r=1:d=1,format=yuv420p,geq=lum='128+90*sin(2*PI*X/90)*cos(PI*Y/H)':cb='128+60*sin(2*PI*X/150)':cr='128+60*cos(PI*Y/H)'"
ff -f lavfi -i "$bars,fps=50,crop=720:576:x='mod(400*t,720)':y=0" -f lavfi -i sine=frequency=440:duration=1:sample_rate=48000 \
   -vf "tinterlace=mode=interleave_bottom,setfield=bff" -c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le -ac 2 -shortest \
   interlaced_bff_720x576.avi
# (no sound: its earlier start would put a repeated picture first and shift every comparison)
ff -f lavfi -i testsrc2=size=1920x1080:rate=50:duration=1 \
   -vf "tinterlace=mode=interleave_top,setfield=tff" -c:v libx264 -preset ultrafast -crf 23 -flags +ildct+ilme -top 1 \
   -pix_fmt yuv420p interlaced_tff_1920x1080.ts
# a phone's portrait clip as it is stored upright, for a 640x360 profile
ff -f lavfi -i "color=c=0xB0B0B0:s=270x480:r=25:d=1" -c:v libx264 -pix_fmt yuv420p -preset ultrafast portrait_270x480.mp4
# tagged standard definition (PAL's primaries and matrix): tags to carry over
ff -f lavfi -i testsrc2=size=320x240:rate=25:duration=1 -c:v libx264 -pix_fmt yuv420p -preset ultrafast \
   -color_primaries bt470bg -color_trc gamma28 -colorspace bt470bg -color_range tv tagged_bt470bg_320x240.mp4
# a mono voice-like tone at a known level
ff -f lavfi -i testsrc2=size=160x120:rate=25:duration=2 -f lavfi -i "sine=frequency=1000:duration=2,volume=0.25" \
   -c:v libx264 -pix_fmt yuv420p -preset ultrafast -c:a aac -ac 1 -shortest mono_tone.mp4
# the probe, media whose reading differs between readers: an mp3 with a cover picture (a
# picture stream that is not the video); interlaced PAL MPEG-2 shown 4:3 (768x576, top field
# first); square-pixel H.264 whose container alone says 16:9 (shown 854x480)
ff -f lavfi -i sine=frequency=440:duration=2 -f lavfi -i color=c=0xB0B0B0:s=64x64:d=1 -map 0 -map 1 -frames:v 1 \
   -c:a libmp3lame -c:v png -disposition:v:0 attached_pic cover_art.mp3
ff -f lavfi -i "color=c=0xB0B0B0:s=720x576:r=25:d=2" -f lavfi -i sine=frequency=440:duration=2 \
   -c:v mpeg2video -b:v 2M -flags +ilme+ildct -top 1 -aspect 4:3 -c:a mp2 -shortest interlaced_720x576.mpg
ff -i video_only.mp4 -c copy -aspect 16:9 container_shape.mkv
# a DASH manifest named like a video, naming another file by its full path: a probe opens only
# the file it is given
printf '<?xml version="1.0"?>\n<MPD xmlns="urn:mpeg:dash:schema:mpd:2011" type="static" mediaPresentationDuration="PT4S" profiles="urn:mpeg:dash:profile:isoff-on-demand:2011"><Period><AdaptationSet mimeType="video/mp4"><Representation id="1" bandwidth="1000"><BaseURL>file:%s</BaseURL></Representation></AdaptationSet></Period></MPD>\n' \
  "$PWD/av_640x480.mp4" > manifest_naming_another.mp4

# Mono sound from every kind of decoder (1 s each, the same tone at a known level): decoders that
# give integer samples and ones that give floating point must all come out at that level
mono="sine=frequency=1000:duration=1:sample_rate=48000,volume=0.25"
ff -f lavfi -i "$mono" -ac 1 -c:a aac mono_aac.m4a
ff -f lavfi -i "$mono" -ac 1 -c:a libmp3lame mono_mp3.mp3
ff -f lavfi -i "$mono" -ac 1 -c:a flac -sample_fmt s16 mono_flac16.flac
ff -f lavfi -i "$mono" -ac 1 -c:a flac -sample_fmt s32 mono_flac24.flac
ff -f lavfi -i "$mono" -ac 1 -c:a pcm_s16le mono_s16.wav
ff -f lavfi -i "$mono" -ac 1 -c:a pcm_s24le mono_s24.wav
ff -f lavfi -i "$mono" -ac 1 -c:a mp2 mono_mp2.mp2
ff -f lavfi -i "$mono" -ac 1 -c:a ac3 mono_ac3.ac3
ff -f lavfi -i "$mono" -ac 1 -c:a libopus mono_opus.opus
ff -f lavfi -i "$mono" -ac 1 -c:a libvorbis mono_vorbis.ogg
ff -f lavfi -i "$mono" -ac 1 -c:a wmav2 mono_wma.wma
# ... with a DV-like picture: PCM in AVI beside the video, as camcorders record it
ff -f lavfi -i testsrc2=size=160x120:rate=25:duration=1 -f lavfi -i "$mono" -ac 1 -c:v mpeg4 -c:a pcm_s16le -shortest \
   mono_pcm_video.avi
# stereo with a different tone and level on each side, and 5.1 with a different tone in each
# channel, for the sound that must stay as it was
ff -f lavfi -i "sine=frequency=500:duration=1,volume=0.25" -f lavfi -i "sine=frequency=900:duration=1,volume=0.5" \
   -filter_complex "[0][1]join=inputs=2:channel_layout=stereo" -c:a flac stereo_tones.flac
ff -f lavfi -i "sine=frequency=300:duration=1" -f lavfi -i "sine=frequency=500:duration=1" \
   -f lavfi -i "sine=frequency=700:duration=1" -f lavfi -i "sine=frequency=900:duration=1" \
   -f lavfi -i "sine=frequency=1100:duration=1" -f lavfi -i "sine=frequency=1300:duration=1" \
   -filter_complex "[0][1][2][3][4][5]join=inputs=6:channel_layout=5.1,volume=2" -c:a flac surround_5.1.flac

# What a phone writes about a recording beside its picture and sound: an iPhone-like QuickTime file
# (Apple's own keys, and fields a conversion makes false: encoder, handler names, a bit rate), and
# an Android-like MP4 (its location in the user data)
ff -f lavfi -i testsrc2=size=320x240:rate=25:duration=1 -f lavfi -i sine=duration=1 -c:v libx264 -preset ultrafast \
   -c:a aac -shortest -movflags use_metadata_tags \
   -metadata creation_time=2024-07-14T10:11:12.000000Z \
   -metadata com.apple.quicktime.creationdate=2024-07-14T12:11:12+0200 \
   -metadata com.apple.quicktime.location.ISO6709=+48.8584+002.2945+035.000/ \
   -metadata com.apple.quicktime.make=Apple -metadata "com.apple.quicktime.model=iPhone 12" \
   -metadata com.apple.quicktime.software=17.1 -metadata "title=Holiday at the tower" \
   -metadata "comment=Taken from the second floor" -metadata "encoder=Camera encoder 1.0" -metadata BPS=123456 \
   -metadata:s:v "handler_name=Core Media Video" -metadata:s:a "handler_name=Core Media Audio" \
   -metadata:s:a language=fra phone_recording.mov
ff -f lavfi -i testsrc2=size=320x240:rate=25:duration=1 -f lavfi -i sine=duration=1 -c:v libx264 -preset ultrafast \
   -c:a aac -shortest -movflags use_metadata_tags -metadata creation_time=2023-03-05T08:09:10.000000Z \
   -metadata location=+35.6586+139.7454/ \
   -metadata com.android.version=13 -metadata com.android.manufacturer=Google -metadata "com.android.model=Pixel 7" \
   -metadata:s:v handler_name=VideoHandle android_recording.mp4

# Subtitles: a default text track and another, in Matroska; and one marked forced
printf '1\n00:00:00,000 --> 00:00:01,500\nHello\n' > subtitle_eng.srt
printf '1\n00:00:00,000 --> 00:00:01,500\nBonjour\n' > subtitle_fra.srt
ff -f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -f lavfi -i sine=duration=2 -i subtitle_eng.srt \
   -i subtitle_fra.srt -map 0 -map 1 -map 2 -map 3 -c:v libx264 -preset ultrafast -c:a aac -c:s:0 srt -c:s:1 ass \
   -metadata:s:s:0 language=eng -metadata:s:s:1 language=fra -disposition:s:0 default -disposition:s:1 0 \
   subtitles_default.mkv
ff -i subtitles_default.mkv -map 0 -c copy -disposition:s:0 0 -disposition:s:1 forced subtitles_forced.mkv
rm subtitle_eng.srt subtitle_fra.srt

# Lengths: half a second (a length that shows as 00:00:00 but is one), a still picture and a
# sound file without a single sample (no length at all)
ff -f lavfi -i testsrc2=size=320x240:rate=25:duration=0.5 -f lavfi -i sine=duration=0.5 -c:v libx264 -preset ultrafast \
   -c:a aac -shortest clip_0.5s.mp4
ff -f lavfi -i testsrc2=size=64x48 -frames:v 1 still_picture.png
ff -f lavfi -i anullsrc=r=44100:cl=mono -t 0 no_samples.wav
# pictures too small for a deinterlacer: 2x2 and 8x6 (its colour planes 4x3)
ff -f lavfi -i testsrc2=size=2x2:rate=25:duration=1 -f lavfi -i sine=duration=1 -c:v libx264 -pix_fmt yuv420p \
   -preset ultrafast -c:a aac -shortest tiny_2x2.mp4
ff -f lavfi -i testsrc2=size=8x6:rate=25:duration=1 -c:v libx264 -pix_fmt yuv420p -preset ultrafast tiny_8x6.mp4

# Today's screens: a 4K phone HLG clip of five frames (its size is what counts), PQ HEVC that
# states HDR10's mastering display and light level, a grainy 720p clip on which an encoder
# spends the whole bit rate it is given, and 120 frames a second.
ff -f lavfi -i testsrc2=size=3840x2160:rate=25:duration=0.2 \
   -vf "setparams=color_primaries=bt709:color_trc=bt709:colorspace=bt709:range=tv,zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt2020:t=arib-std-b67:m=bt2020nc:r=tv:npl=203,format=yuv420p10le" \
   -color_primaries bt2020 -color_trc arib-std-b67 -colorspace bt2020nc -color_range tv -c:v libx265 -preset ultrafast \
   -x265-params log-level=error:crf=16 -tag:v hvc1 hdr_hlg_3840x2160.mp4
hdr_from_sdr smpte2084 -c:v libx265 -preset ultrafast -tag:v hvc1 \
   -x265-params "log-level=error:crf=12:hdr10=1:master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,50):max-cll=1000,400" \
   hdr10_mastered_720x480.mp4
ff -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=2,noise=alls=3:allf=t" -f lavfi -i sine=frequency=440:duration=2 \
   -c:v libx264 -pix_fmt yuv420p -preset ultrafast -crf 16 -c:a aac -shortest grainy_1280x720.mp4
ff -f lavfi -i testsrc2=size=320x240:rate=120:duration=1 -c:v libx264 -pix_fmt yuv420p -preset ultrafast fast_120fps.mp4

touch .stamp
