#include "mediafacts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <sys/wait.h>

namespace {

std::optional<double> number(const QJsonValue &v)
{
    bool ok = false;
    const double d = v.isDouble() ? v.toDouble() : v.toString().toDouble(&ok);
    if ((v.isDouble() || ok) && std::isfinite(d))
        return d;
    return std::nullopt;
}

double rate(const QString &fraction)
{
    const double num = fraction.section(QLatin1Char('/'), 0, 0).toDouble();
    const double den = fraction.contains(QLatin1Char('/')) ? fraction.section(QLatin1Char('/'), 1).toDouble() : 1;
    return den > 0 ? num / den : 0;
}

// A quarter turn from a display matrix or the old "rotate" tag swaps width and height.
bool quarterTurned(const QJsonObject &s)
{
    double rotation = s.value(QStringLiteral("tags")).toObject().value(QStringLiteral("rotate")).toString().toDouble();
    for (const QJsonValue &sd : s.value(QStringLiteral("side_data_list")).toArray()) {
        const QJsonValue r = sd.toObject().value(QStringLiteral("rotation"));
        if (!r.isUndefined())
            rotation = r.toDouble();
    }
    const long turns = std::lround(rotation / 90.0);
    return std::fabs(rotation - turns * 90.0) < 1 && turns % 2 != 0;
}

// ffprobe's complaint turned into plain words.
QString reasonFromProbe(const QByteArray &errorText)
{
    const QString text = QString::fromUtf8(errorText);
    if (text.contains(QLatin1String("moov atom not found")))
        return QStringLiteral("the input file is incomplete or damaged: its index (moov atom) is missing");
    if (text.contains(QLatin1String("Invalid data found")))
        return QStringLiteral("the input is not a media file that can be read (invalid data)");
    if (text.contains(QLatin1String("Permission denied")))
        return QStringLiteral("the input file cannot be read: permission denied");
    return QStringLiteral("the input is not a media file that can be read");
}

} // namespace

const MediaFacts::Stream *MediaFacts::video() const
{
    for (const Stream &s : streams)
        if (s.type == QLatin1String("video") && !s.coverPicture && s.width > 0 && s.height > 0)
            return &s;
    return nullptr;
}

const MediaFacts::Stream *MediaFacts::audio() const
{
    for (const Stream &s : streams)
        if (s.type == QLatin1String("audio"))
            return &s;
    return nullptr;
}

QStringList ffprobeArguments(const QString &inputUrl)
{
    return {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-hide_banner"),
            QStringLiteral("-print_format"), QStringLiteral("json"), QStringLiteral("-show_format"),
            QStringLiteral("-show_streams"), inputUrl};
}

std::optional<MediaFacts> readMediaFacts(const QByteArray &json, int exitStatus,
                                         const QByteArray &errorText, QString *reason)
{
    if (!WIFEXITED(exitStatus) || WEXITSTATUS(exitStatus) != 0) {
        *reason = reasonFromProbe(errorText);
        return std::nullopt;
    }
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    const QJsonObject format = root.value(QStringLiteral("format")).toObject();
    if (format.isEmpty()) {
        *reason = reasonFromProbe(errorText);
        return std::nullopt;
    }

    MediaFacts facts;
    facts.formatName = format.value(QStringLiteral("format_name")).toString();
    facts.duration = number(format.value(QStringLiteral("duration")));
    facts.start = number(format.value(QStringLiteral("start_time"))).value_or(0);
    if (const auto br = number(format.value(QStringLiteral("bit_rate"))))
        facts.bitRate = qint64(*br);

    std::optional<double> longestStream;
    for (const QJsonValue &v : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject s = v.toObject();
        MediaFacts::Stream st;
        st.index = s.value(QStringLiteral("index")).toInt();
        st.type = s.value(QStringLiteral("codec_type")).toString();
        st.codec = s.value(QStringLiteral("codec_name")).toString();
        st.width = s.value(QStringLiteral("width")).toInt();
        st.height = s.value(QStringLiteral("height")).toInt();
        if (quarterTurned(s))
            std::swap(st.width, st.height);
        st.fps = rate(s.value(QStringLiteral("avg_frame_rate")).toString());
        if (st.fps <= 0)
            st.fps = rate(s.value(QStringLiteral("r_frame_rate")).toString());
        st.sampleRate = s.value(QStringLiteral("sample_rate")).toString().toInt();
        st.channels = s.value(QStringLiteral("channels")).toInt();
        st.coverPicture = s.value(QStringLiteral("disposition")).toObject().value(QStringLiteral("attached_pic")).toInt() != 0;
        if (const auto d = number(s.value(QStringLiteral("duration"))))
            longestStream = std::max(longestStream.value_or(0), *d);
        facts.streams.append(st);
    }
    if (!facts.duration)
        facts.duration = longestStream;

    if (!facts.video() && !facts.audio()) {
        *reason = QStringLiteral("the input has neither sound nor picture");
        return std::nullopt;
    }
    return facts;
}
