#pragma once

#include <QString>

// What one video output will be, as far as a player's limits go.
struct VideoOutline
{
    int width = 0, height = 0; // the whole frame, bars included
    double fps = 30;
    double kbps = 0;           // 0: not fixed (a quantizer, or the encoder's own choice)
};

// The profile and level an encoder is told to keep to, spelt as ffmpeg takes them; both empty
// when the encoder is left to itself.
struct ProfileLevel
{
    QString profile;
    QString level;
    bool operator==(const ProfileLevel &) const = default;
};

// H.264 that the iPhones able to show a picture of that size play: Baseline 3.0 up to 640x480,
// Main 3.1 up to 1280x720, High 4.1 up to 1920x1088, High 5.1 up to 4096x2304 (either way
// round). A frame rate or bit rate beyond the level raises the level within that profile.
// Empty when no level holds the picture.
ProfileLevel h264ForPhones(const VideoOutline &v);

// MPEG-4 Part 2 Simple Profile at the lowest level that holds the picture, frame rate and bit
// rate (level 6, the highest, when none does).
ProfileLevel mpeg4SimpleProfile(const VideoOutline &v);

// Why no iPhone can play this video (ffmpeg encoder name) in an MP4-family file, in plain
// words; empty when iPhones can.
QString phoneRefusal(const QString &encoder, const VideoOutline &v);

// H.264 High profile at the lowest level from 3.0 up that holds the picture, frame rate and bit
// rate: what today's phones, TVs and browsers play. A picture within 1920x1080 at up to 60
// frames a second keeps to level 4.2 or lower.
ProfileLevel h264High(const VideoOutline &v);

// The picture written for a bound: the largest picture of the shape asked (shapeW:shapeH; the
// source's own when either is 0) within the bound turned like that shape (a portrait picture
// within boundShort x boundLong) and within the source's own long and short side, so it is never
// made larger. Sides even, at least 2. {0, 0} when the source's size is unknown.
struct FittedSize
{
    int width = 0, height = 0;
    bool operator==(const FittedSize &) const = default;
};
FittedSize fitPicture(int boundLong, int boundShort, int sourceWidth, int sourceHeight, int shapeW = 0,
                      int shapeH = 0);
