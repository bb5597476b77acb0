#pragma once

#include "jobs/startrecord.h"

#include <QString>

#include <optional>

// A picture size that is a bound, not a frame to fill: "≤1920*1080" (or "≤1920x1080"). The
// picture fits within it either way round (a portrait one within 1080x1920), keeps its shape,
// gets no bars and is never made larger than the source. The encoder tool does the fitting, as
// it knows the source's displayed size, turn and crop exactly.
struct PictureBound
{
    int width = 0, height = 0; // as written, normally the longer side first
};

// The mark in front of a size that makes it a bound.
inline const QChar BoundMark(0x2264);

// The bound a size text names; nullopt for a frame size, "Auto" or a text that is no size.
std::optional<PictureBound> ParseBound(const QString &sizeText);
// A typed plain size ("1600*900") as a bound ("≤1600*900"); other texts as they are.
QString AsBound(const QString &sizeText);

// The shape a bounded picture is given by the crop dialog's zoom choice, as "a:b" for the
// encoder's -aspect; empty for "Keep Original" (the source's own shape after its crop).
// "16:9" and "4:3" give those shapes; "Full Screen" the bound's own, turned like the source.
QString BoundShape(const PictureBound &bound, const TStartRecord &job);

// The -ac value for a channel text: its first character, the channel count; "2 or 5.1
// Channels" sends "2,6": stereo, and six channels where the source has six (5.1 kept as 5.1).
QString ChannelsSent(const QString &channels);

// A bit rate set for a phone-sized picture (720x480), raised for a larger one so it looks as
// good: multiplied by the ratio of the areas to the power 0.75 (the rate a picture needs grows
// more slowly than its area), rounded to 100 kb/s and at most 40,000 kb/s. A picture of 720x480
// or less keeps the rate as it is.
int WrittenBitRate(int kbps, int width, int height);
