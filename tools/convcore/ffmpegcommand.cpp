#include "ffmpegcommand.h"

#include "legacyoptions.h"
#include "mediafacts.h"
#include "outputfile.h"
#include "protocol.h"

namespace {

QString seconds(double s)
{
    QString t = QString::number(s, 'f', 6);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t;
}

// Encoders that take a fixed quantizer; x264 has its own rate control and ignores it.
bool takesQuantizer(const QString &encoder)
{
    return encoder == QLatin1String("mpeg4") || encoder == QLatin1String("libxvid")
        || encoder == QLatin1String("wmv2");
}

} // namespace

QString videoFilterChain(const LegacyRequest &r, bool keepEven)
{
    QStringList chain;
    const int cropW = r.cropLeft + r.cropRight, cropH = r.cropTop + r.cropBottom;
    if (r.hasCrop() || (keepEven && !r.width)) {
        // Without a size to scale to, an odd picture loses its last column or row rather than
        // being resampled by one pixel.
        const bool even = keepEven && !r.width;
        const QString w = even ? QStringLiteral("trunc((iw-%1)/2)*2").arg(cropW) : QStringLiteral("iw-%1").arg(cropW);
        const QString h = even ? QStringLiteral("trunc((ih-%1)/2)*2").arg(cropH) : QStringLiteral("ih-%1").arg(cropH);
        chain << QStringLiteral("crop=w=%1:h=%2:x=%3:y=%4").arg(w, h).arg(r.cropLeft).arg(r.cropTop);
    }
    if (r.width)
        chain << QStringLiteral("scale=w=%1:h=%2").arg(r.width).arg(r.height);
    if (r.padTop || r.padBottom || r.padLeft || r.padRight) {
        // The inner picture is even by now, so an odd sum of pads is what would make the frame
        // odd: the right or bottom pad takes the extra pixel.
        int right = r.padRight, bottom = r.padBottom;
        if (keepEven && (r.padLeft + right) % 2)
            ++right;
        if (keepEven && (r.padTop + bottom) % 2)
            ++bottom;
        chain << QStringLiteral("pad=w=iw+%1:h=ih+%2:x=%3:y=%4:color=black")
                     .arg(r.padLeft + right).arg(r.padTop + bottom).arg(r.padLeft).arg(r.padTop);
    }
    chain << QStringLiteral("setsar=1");
    return chain.join(QLatin1Char(','));
}

QStringList ffmpegArguments(const LegacyRequest &r, const OutputFormat &f, const QString &inputUrl,
                            const QString &outputUrl)
{
    QStringList a{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"),
                  QStringLiteral("-loglevel"), QStringLiteral("level+info"), QStringLiteral("-nostats"),
                  QStringLiteral("-progress"), QStringLiteral("pipe:1"),
                  QStringLiteral("-stats_period"), QStringLiteral("0.25"), QStringLiteral("-y")};
    // Seeking before -i is exact when transcoding, and fast.
    if (r.start && *r.start > 0)
        a << QStringLiteral("-ss") << seconds(*r.start);
    a << QStringLiteral("-i") << inputUrl;
    // "V" skips cover pictures; "?" lets a file without that kind of stream through.
    if (f.holdsVideo)
        a << QStringLiteral("-map") << QStringLiteral("0:V:0?");
    if (f.holdsAudio && !f.image)
        a << QStringLiteral("-map") << QStringLiteral("0:a:0?");
    if (f.image) {
        a << QStringLiteral("-frames:v") << QStringLiteral("1") << QStringLiteral("-update") << QStringLiteral("1")
          << QStringLiteral("-c:v") << f.imageCodec;
    } else if (r.length) {
        a << QStringLiteral("-t") << seconds(*r.length);
    }

    if (f.holdsVideo) {
        if (!f.image) {
            if (!r.videoCodec.isEmpty())
                a << QStringLiteral("-c:v") << r.videoCodec;
            // Phones play 4:2:0 only; x264 would otherwise keep a 4:4:4 source as it is.
            if (f.movFamily || r.videoCodec == QLatin1String("libx264"))
                a << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
            if (!r.videoBitRate.isEmpty())
                a << QStringLiteral("-b:v") << r.videoBitRate;
            else if (r.qscale && takesQuantizer(r.videoCodec))
                a << QStringLiteral("-q:v") << QString::number(*r.qscale);
            if (!r.frameRate.isEmpty())
                a << QStringLiteral("-r") << r.frameRate;
        }
        a << QStringLiteral("-vf") << videoFilterChain(r, !f.image);
        if (!r.aspect.isEmpty())
            a << QStringLiteral("-aspect") << r.aspect;
    }
    if (f.holdsAudio && !f.image) {
        if (!r.audioCodec.isEmpty())
            a << QStringLiteral("-c:a") << r.audioCodec;
        if (!r.audioBitRate.isEmpty())
            a << QStringLiteral("-b:a") << r.audioBitRate;
        if (r.channels)
            a << QStringLiteral("-ac") << QString::number(r.channels);
        if (r.sampleRate)
            a << QStringLiteral("-ar") << QString::number(r.sampleRate);
        if (r.volume != 100)
            a << QStringLiteral("-af") << QStringLiteral("volume=%1").arg(QString::number(r.volume / 100.0));
    }
    if (r.threads >= 0)
        a << QStringLiteral("-threads") << QString::number(r.threads);
    if (f.movFamily)
        a << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    a << QStringLiteral("-f") << f.muxer << outputUrl;
    return a;
}

QString conflictWithInput(const LegacyRequest &r, const OutputFormat &f, const MediaFacts &facts)
{
    const MediaFacts::Stream *video = facts.video();
    if (f.image && !video)
        return QStringLiteral("the input has no picture to take a snapshot from");
    if (!f.holdsVideo && !facts.audio())
        return QStringLiteral("the input has no sound to write into an audio file");
    if (r.start && facts.duration && *r.start >= *facts.duration)
        return QStringLiteral("the start time %1 is at or beyond the end of the input (%2)")
            .arg(Protocol::clockText(*r.start), Protocol::clockText(*facts.duration));
    if (video && f.holdsVideo
        && (video->width - r.cropLeft - r.cropRight < 2 || video->height - r.cropTop - r.cropBottom < 2))
        return QStringLiteral("the crop amounts (top %1, bottom %2, left %3, right %4) are larger than "
                              "the %5x%6 picture")
            .arg(r.cropTop).arg(r.cropBottom).arg(r.cropLeft).arg(r.cropRight).arg(video->width).arg(video->height);
    return {};
}
