/*
 * Picks the profile and level an encoder is told to keep to, and refuses sizes no phone plays, by
 * testing a picture's macroblock count, macroblock rate and bit rate against tables of levels.
 * h264ForPhones finds the first size bucket the picture fits either way round, then walks the
 * H.264 levels upward from that bucket's starting level. phoneRefusal builds its message on an
 * empty answer from it. fitPicture works apart from the tables: it computes the even-sided picture
 * written for a bound, keeping the shape asked and never growing past the source.
 */
#include "phonelimits.h"

#include <algorithm>
#include <cmath>

namespace {

// One row of a level table. A picture passes a row when its macroblock count, macroblocks per
// second and kbps all stay within it (see holds).
struct Level
{
    const char *name;
    int frameMbs;    // largest picture, in 16x16 macroblocks
    // Largest decoding rate: macroblocks per picture times frames per second.
    int mbsPerSecond;
    int kbps;        // largest video bit rate
};

// The H.264 levels (ITU-T H.264 table A-1); bit rates are those of Baseline and Main, High may
// go a quarter higher.
const Level kH264Levels[] = {
    {"1.0", 99, 1485, 64},        {"1.1", 396, 3000, 192},      {"1.2", 396, 6000, 384},
    {"1.3", 396, 11880, 768},     {"2.0", 396, 11880, 2000},    {"2.1", 792, 19800, 4000},
    {"2.2", 1620, 20250, 4000},   {"3.0", 1620, 40500, 10000},  {"3.1", 3600, 108000, 14000},
    {"3.2", 5120, 216000, 20000}, {"4.0", 8192, 245760, 20000}, {"4.1", 8192, 245760, 50000},
    {"4.2", 8704, 522240, 50000}, {"5.0", 22080, 589824, 135000}, {"5.1", 36864, 983040, 240000},
    {"5.2", 36864, 2073600, 240000},
};

// MPEG-4 Part 2 Simple Profile levels; "4" is level 4a.
const Level kMpeg4SimpleLevels[] = {
    {"1", 99, 1485, 64},     {"2", 396, 5940, 128},     {"3", 396, 11880, 384},
    {"4", 1200, 36000, 4000}, {"5", 1620, 40500, 8000}, {"6", 3600, 108000, 12000},
};

// A picture size class. The first bucket whose long and short side the picture fits within sets
// the profile and the level the search starts from.
struct Bucket
{
    int longSide, shortSide;
    const char *profile;
    const char *firstLevel;
};

// Ordered smallest first. A 1280x720 picture lands in the main bucket and never reaches high,
// while 1920x1080 skips the first two and starts at high 4.1.
const Bucket kH264Buckets[] = {
    {640, 480, "baseline", "3.0"},
    {1280, 720, "main", "3.1"},
    {1920, 1088, "high", "4.1"},
    {4096, 2304, "high", "5.1"},
};

// Compares without regard to orientation: 480x640 fits the 640x480 bucket, because the longer of
// the two sides is the one checked against longSide.
bool fitsWithin(const VideoOutline &v, int longSide, int shortSide)
{
    return std::max(v.width, v.height) <= longSide && std::min(v.width, v.height) <= shortSide;
}

// Rounds up to whole 16-pixel macroblocks: 1080 gives 68, 1920 gives 120.
int macroblocks(int pixels)
{
    return (pixels + 15) / 16;
}

// rateFactor scales only the bit-rate limit, and kbps 0 always passes that test. Example:
// 1920x1080 at 30 fps is 120*68=8160 macroblocks and 244800 per second, which level 4.0 holds
// (8192 and 245760), with 120 within sqrt(8*8192)=256.
bool holds(const Level &l, const VideoOutline &v, double rateFactor)
{
    const qint64 mbs = qint64(macroblocks(v.width)) * macroblocks(v.height);
    // A side may not run longer than a square of eight times the largest picture.
    const double longestSide = std::sqrt(8.0 * l.frameMbs);
    // A hundredth of slack: 29.97 and 30.01 frames a second are "30".
    return mbs <= l.frameMbs && macroblocks(std::max(v.width, v.height)) <= longestSide
        && mbs * v.fps <= l.mbsPerSecond * 1.01 && v.kbps <= l.kbps * rateFactor;
}

QString sizeText(const VideoOutline &v)
{
    return QStringLiteral("%1x%2").arg(v.width).arg(v.height);
}

} // namespace

// Returns the first level, from the bucket's starting level up to 5.2, that holds the picture.
// Once a bucket matches, no larger bucket is tried, so a picture too fast for every remaining
// level yields empty, as does one that fits no bucket.
ProfileLevel h264ForPhones(const VideoOutline &v)
{
    for (const Bucket &b : kH264Buckets) {
        if (!fitsWithin(v, b.longSide, b.shortSide))
            continue;
        const QString profile = QLatin1String(b.profile);
        const double rateFactor = profile == QLatin1String("high") ? 1.25 : 1.0;
        bool reached = false;
        for (const Level &l : kH264Levels) {
            // reached stays true once the starting level's name is met, so every level before it
            // is skipped and every one after it is tried in order.
            reached = reached || QLatin1String(l.name) == QLatin1String(b.firstLevel);
            if (reached && holds(l, v, rateFactor))
                return {profile, QLatin1String(l.name)};
        }
        return {};
    }
    return {};
}

// Searches from level 1 upward with no bit-rate headroom. When no level holds the picture it still
// answers level 6, never empty.
ProfileLevel mpeg4SimpleProfile(const VideoOutline &v)
{
    for (const Level &l : kMpeg4SimpleLevels)
        if (holds(l, v, 1.0))
            return {QStringLiteral("0"), QLatin1String(l.name)};
    return {QStringLiteral("0"), QStringLiteral("6")};
}

QString phoneRefusal(const QString &encoder, const VideoOutline &v)
{
    // Only these three encoder names are judged; any other encoder gets an empty answer.
    if (encoder == QLatin1String("mpeg4") || encoder == QLatin1String("libxvid")) {
        if (!fitsWithin(v, 640, 480))
            return QStringLiteral("an iPhone plays MPEG-4 Part 2 video up to 640x480, and this output would be "
                                  "%1; choose H.264 or a picture size of at most 640x480").arg(sizeText(v));
    } else if (encoder == QLatin1String("libx264")) {
        if (h264ForPhones(v).profile.isEmpty())
            return QStringLiteral("no iPhone plays H.264 video of %1 at %2 frames a second (they play up to "
                                  "4096x2304, and 3840x2160 at up to 60 frames a second); choose a smaller picture "
                                  "size or frame rate").arg(sizeText(v), QString::number(v.fps, 'g', 4));
    }
    return {};
}

// Like h264ForPhones but without buckets: levels from 3.0 up, bit rate allowed 1.25 times the
// table value, falling back to 5.2 when none holds the picture.
ProfileLevel h264High(const VideoOutline &v)
{
    bool reached = false;
    for (const Level &l : kH264Levels) {
        reached = reached || QLatin1String(l.name) == QLatin1String("3.0");
        if (reached && holds(l, v, 1.25))
            return {QStringLiteral("high"), QLatin1String(l.name)};
    }
    return {QStringLiteral("high"), QStringLiteral("5.2")};
}

// Example: bound 1280x720, source 1920x1080, no shape gives a 1280x720 box. Since 1280*1080 <=
// 720*1920, w=1280 and h=(2*1280*1080+1920)/3840=720.
FittedSize fitPicture(int boundLong, int boundShort, int sourceWidth, int sourceHeight, int shapeW, int shapeH)
{
    // Unknown or zero sizes give {0, 0}.
    if (sourceWidth <= 0 || sourceHeight <= 0 || boundLong <= 0 || boundShort <= 0)
        return {};
    if (boundShort > boundLong)
        std::swap(boundLong, boundShort);
    if (shapeW <= 0 || shapeH <= 0) {
        shapeW = sourceWidth;
        shapeH = sourceHeight;
    }
    // Clamping to the source's own sides is what keeps the picture from being enlarged.
    const qint64 longSide = std::min(boundLong, std::max(sourceWidth, sourceHeight));
    const qint64 shortSide = std::min(boundShort, std::min(sourceWidth, sourceHeight));
    // A square shape counts as landscape.
    const bool portrait = shapeH > shapeW;
    const qint64 boxW = portrait ? shortSide : longSide, boxH = portrait ? longSide : shortSide;
    qint64 w = 0, h = 0;
    // Cross-multiplied aspect test: true when the box is no wider, relative to its height, than
    // the shape, so the width is the limit.
    if (boxW * shapeH <= boxH * shapeW) { // as wide as the box
        w = boxW;
        // Adding shapeW before dividing by 2*shapeW rounds boxW*shapeH/shapeW to the nearest
        // integer instead of truncating.
        h = (2 * boxW * shapeH + shapeW) / (2 * shapeW);
    } else {
        h = boxH;
        w = (2 * boxH * shapeW + shapeH) / (2 * shapeH);
    }
    // Even sides for 4:2:0: an odd one goes to the even number nearest it inside the box.
    const auto even = [](qint64 v, qint64 box) {
        // v + v % 2 raises an odd side, box - box % 2 caps it at the box's largest even side, and
        // 2 is the floor. Example: 405 becomes 406, but inside a box of 405 it becomes 404.
        return int(std::max<qint64>(2, std::min(v + v % 2, box - box % 2)));
    };
    return {even(w, boxW), even(h, boxH)};
}
