/*
 * These are helpers for a job's picture size and its encoder settings. ParseBound reads a "≤ width
 * x height" cell, AsBound marks a plain size as a bound, and BoundShape gives aspect text for the
 * zoom mode. ChannelsSent reduces channel text, and WrittenBitRate raises a bit rate for pictures
 * larger than 720x480.
 */
#include "jobs/picturebound.h"

#include "base/clocktext.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

std::optional<PictureBound> ParseBound(const QString &sizeText)
{
    // This matches "≤" (U+2264), then two numbers of up to five digits separated by '*' or 'x', so
    // "≤ 1280x720" gives 1280 and 720.
    static const QRegularExpression re(QStringLiteral("^\\x{2264}\\s*(\\d{1,5})\\s*[*x]\\s*(\\d{1,5})$"));
    const auto m = re.match(sizeText.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const PictureBound b{m.captured(1).toInt(), m.captured(2).toInt()};
    if (b.width < 2 || b.height < 2)
        return std::nullopt;
    return b;
}

QString AsBound(const QString &sizeText)
{
    static const QRegularExpression plain(QStringLiteral("^\\s*\\d{1,5}\\s*[*x]\\s*\\d{1,5}\\s*$"));
    if (!plain.match(sizeText).hasMatch())
        return sizeText;
    QString size = sizeText;
    // Only spaces are removed; other whitespace stays.
    size.remove(QLatin1Char(' '));
    return BoundMark + size;
}

namespace {

// The source's displayed size less its crop; 0 when unknown or cropped away.
void CroppedSource(const TStartRecord &job, int &w, int &h)
{
    const auto amount = [](const QString &t) {
        int n = 0;
        return TryStrToInt(t, n) && n > 0 ? n : 0;
    };
    // Crop texts that are not positive integers count as 0, and a crop larger than the source
    // clamps the result to 0.
    w = std::max(0, job.SourceWidth - amount(job.CropLeft) - amount(job.CropRight));
    h = std::max(0, job.SourceHeight - amount(job.CropTop) - amount(job.CropBottom));
}

} // namespace

QString BoundShape(const PictureBound &bound, const TStartRecord &job)
{
    switch (job.ZoomMode) {
    case Zoom16to9:
        return QStringLiteral("16:9");
    case Zoom4to3:
        return QStringLiteral("4:3");
    case ZoomFullScreen: {
        int w = 0, h = 0;
        CroppedSource(job, w, h);
        // The bound's sides are ordered to match the cropped source: a 1280x720 bound with a
        // 1080x1920 source gives "720:1280". A square or unknown source counts as landscape.
        const int longSide = std::max(bound.width, bound.height), shortSide = std::min(bound.width, bound.height);
        const bool portrait = h > w;
        return portrait ? QStringLiteral("%1:%2").arg(shortSide).arg(longSide)
                        : QStringLiteral("%1:%2").arg(longSide).arg(shortSide);
    }
    default:
        return {};
    }
}

QString ChannelsSent(const QString &channels)
{
    // "2" at the start with "5.1" anywhere gives "2,6". Otherwise the result is the first
    // character, or empty for empty text.
    if (channels.startsWith(QLatin1Char('2')) && channels.contains(QLatin1String("5.1")))
        return QStringLiteral("2,6");
    return channels.left(1);
}

int WrittenBitRate(int kbps, int width, int height)
{
    constexpr double phoneArea = 720.0 * 480.0;
    const double area = double(std::max(0, width)) * std::max(0, height);
    if (kbps <= 0 || area <= phoneArea)
        return kbps;
    // The rate grows with area to the 0.75 power. 3000 kbps at 1280x720 gives a ratio of 2.667,
    // which gives 6260. That rounds to 6300, and the result is capped at 40000 and never falls
    // below the input.
    const double raised = kbps * std::pow(area / phoneArea, 0.75);
    const int rounded = int(std::lround(raised / 100.0)) * 100;
    return std::max(kbps, std::min(40000, rounded));
}
