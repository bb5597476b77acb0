#include "mediafacts.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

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

// "64:45" into its two numbers; anything else (absent, "0:1", "N/A") leaves them alone.
void readPixelShape(const QString &text, MediaFacts::Stream &s)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,6}):(\\d{1,6})$"));
    const auto m = re.match(text);
    if (m.hasMatch() && m.captured(1).toInt() > 0 && m.captured(2).toInt() > 0) {
        s.sarNum = m.captured(1).toInt();
        s.sarDen = m.captured(2).toInt();
    }
}

bool isQuarterTurn(double degrees)
{
    const long turns = std::lround(degrees / 90.0);
    return std::fabs(degrees - turns * 90.0) < 1 && turns % 2 != 0;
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
    return isQuarterTurn(rotation);
}

// ffprobe and ffmpeg say "unknown" (or "unspecified") for what a file leaves open.
QString stated(const QString &name)
{
    return name == QLatin1String("unknown") || name == QLatin1String("unspecified") ? QString() : name;
}

// The details ffmpeg's stream line gives in brackets after the pixel format, such as
// "tv, bt2020nc/bt2020/arib-std-b67, progressive" or "tv, bt709, top first": the range, the
// matrix/primaries/transfer (one name when all three agree) and the field order.
void readPictureDetails(const QString &details, MediaFacts::Stream &s)
{
    static const QHash<QString, QString> fieldOrders{
        {QStringLiteral("progressive"), QStringLiteral("progressive")},
        {QStringLiteral("top first"), QStringLiteral("tt")},
        {QStringLiteral("bottom first"), QStringLiteral("bb")},
        {QStringLiteral("top coded first (swapped)"), QStringLiteral("tb")},
        {QStringLiteral("bottom coded first (swapped)"), QStringLiteral("bt")}};
    static const QRegularExpression colourName(QStringLiteral("^[a-z][a-z0-9_-]*$"));
    for (const QString &part : details.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("tv") || part == QLatin1String("pc")) {
            s.colorRange = part;
        } else if (fieldOrders.contains(part)) {
            s.fieldOrder = fieldOrders.value(part);
        } else if (const QStringList three = part.split(QLatin1Char('/')); three.size() == 3) {
            s.colorSpace = stated(three[0]);
            s.colorPrimaries = stated(three[1]);
            s.colorTransfer = stated(three[2]);
        } else if (colourName.match(part).hasMatch()) {
            s.colorSpace = s.colorPrimaries = s.colorTransfer = stated(part);
        }
    }
}

} // namespace

void setDisplayedSize(MediaFacts::Stream &s)
{
    int w = s.storedWidth, h = s.storedHeight;
    qint64 num = s.sarNum, den = s.sarDen;
    if (num <= 0 || den <= 0)
        num = den = 1;
    if (s.quarterTurn) {
        std::swap(w, h);
        std::swap(num, den);
    }
    if (num != den && w > 0) {
        // Nearest even width; a shape so odd that the picture would vanish or explode is a
        // broken header, and the stored width stands.
        const qint64 shown = 2 * ((qint64(w) * num + den) / (2 * den));
        if (shown >= 2 && shown <= 32768)
            w = int(shown);
    }
    s.width = w;
    s.height = h;
}

QString inputReadingProblem(const QString &text)
{
    if (text.contains(QLatin1String("moov atom not found")))
        return QStringLiteral("the input file is incomplete or damaged: its index (moov atom) is missing");
    if (text.contains(QLatin1String("Invalid data found when processing input")))
        return QStringLiteral("the input is not a media file that can be read (invalid data)");
    return {};
}

void InputDumpReader::take(const QString &line)
{
    static const QRegularExpression input(QStringLiteral("^\\[info\\] Input #0, (.+), from 'file:/proc/self/fd/\\d+':$"));
    static const QRegularExpression duration(QStringLiteral(
        "^\\[info\\]   Duration: (N/A|(\\d+):(\\d\\d):(\\d\\d)\\.(\\d\\d))(?:, start: (-?\\d+\\.\\d+))?, bitrate: (N/A|(\\d+) kb/s)$"));
    static const QRegularExpression stream(QStringLiteral(
        "^\\[info\\]   Stream #0:(\\d+)(?:\\[0x[0-9a-f]+\\])?(?:\\([^)]*\\))?: (Video|Audio|Subtitle|Data|Attachment): ([A-Za-z0-9_]+)(.*)$"));
    static const QRegularExpression size(QStringLiteral(", (\\d{1,5})x(\\d{1,5})\\b"));
    static const QRegularExpression shape(QStringLiteral("\\bSAR (\\d+:\\d+) DAR"));
    static const QRegularExpression guessed(QStringLiteral("\\[warning\\] Estimating duration from bitrate"));
    static const QRegularExpression fps(QStringLiteral(", (\\d+(?:\\.\\d+)?) fps"));
    static const QRegularExpression audio(QStringLiteral(", (\\d+) Hz, ([^,]+)"));
    static const QRegularExpression rotation(QStringLiteral("^\\[info\\]\\s+displaymatrix: rotation of (-?\\d+(?:\\.\\d+)?) degrees"));
    static const QRegularExpression end(QStringLiteral("^\\[info\\] (Stream mapping:|Output #0)"));

    if (m_state == Done)
        return;
    if (m_state == Before) {
        if (guessed.match(line).hasMatch())
            m_facts.durationGuessed = true;
        const auto m = input.match(line);
        if (m.hasMatch()) {
            m_facts.formatName = m.captured(1);
            m_state = Inside;
        }
        return;
    }
    if (end.match(line).hasMatch()) {
        m_state = Done;
        return;
    }
    if (auto m = duration.match(line); m.hasMatch() && !m_durationSeen) {
        m_durationSeen = true;
        if (m.captured(1) != QLatin1String("N/A"))
            m_facts.duration = m.captured(2).toDouble() * 3600 + m.captured(3).toDouble() * 60
                + m.captured(4).toDouble() + m.captured(5).toDouble() / 100;
        m_facts.start = m.captured(6).toDouble();
        if (!m.captured(8).isEmpty())
            m_facts.bitRate = m.captured(8).toLongLong() * 1000;
        return;
    }
    if (auto m = stream.match(line); m.hasMatch()) {
        MediaFacts::Stream st;
        st.index = m.captured(1).toInt();
        st.type = m.captured(2).toLower();
        st.codec = m.captured(3);
        const QString rest = m.captured(4);
        if (st.type == QLatin1String("video")) {
            const auto sz = size.match(rest);
            st.storedWidth = sz.captured(1).toInt();
            st.storedHeight = sz.captured(2).toInt();
            // The container's shape, when it differs from the codec's, comes last and wins.
            QString lastShape;
            for (auto it = shape.globalMatch(rest); it.hasNext();)
                lastShape = it.next().captured(1);
            readPixelShape(lastShape, st);
            setDisplayedSize(st);
            st.fps = fps.match(rest).captured(1).toDouble();
            st.coverPicture = rest.contains(QLatin1String("(attached pic)"));
            // "..., yuv420p10le(tv, bt2020nc/bt2020/arib-std-b67, progressive), 3840x2160 ...";
            // the details may hold brackets of their own ("top coded first (swapped)").
            static const QRegularExpression picture(QStringLiteral("^.*?, ([a-z][a-z0-9_]*)(?:\\((.*?)\\))?, \\d{1,5}x\\d{1,5}\\b"));
            if (const auto p = picture.match(rest); p.hasMatch()) {
                st.pixelFormat = p.captured(1);
                readPictureDetails(p.captured(2), st);
            }
        } else if (st.type == QLatin1String("audio")) {
            const auto a = audio.match(rest);
            st.sampleRate = a.captured(1).toInt();
            const QString layout = a.captured(2).trimmed();
            static const QHash<QString, int> layouts{{QStringLiteral("mono"), 1}, {QStringLiteral("stereo"), 2},
                                                     {QStringLiteral("2.1"), 3}, {QStringLiteral("quad"), 4},
                                                     {QStringLiteral("5.0"), 5}, {QStringLiteral("5.1"), 6},
                                                     {QStringLiteral("6.1"), 7}, {QStringLiteral("7.1"), 8}};
            st.channels = layouts.value(layout.section(QLatin1Char('('), 0, 0), layout.section(QLatin1Char(' '), 0, 0).toInt());
        }
        m_facts.streams.append(st);
        return;
    }
    if (auto m = rotation.match(line); m.hasMatch() && !m_facts.streams.isEmpty()) {
        MediaFacts::Stream &last = m_facts.streams.last();
        if (last.type == QLatin1String("video") && !last.quarterTurn && isQuarterTurn(m.captured(1).toDouble())) {
            last.quarterTurn = true;
            setDisplayedSize(last);
        }
    }
}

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
        *reason = inputReadingProblem(QString::fromUtf8(errorText));
        if (reason->isEmpty())
            *reason = QStringLiteral("the input is not a media file that can be read");
        return std::nullopt;
    }
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    const QJsonObject format = root.value(QStringLiteral("format")).toObject();
    if (format.isEmpty()) {
        *reason = QStringLiteral("the input is not a media file that can be read");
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
        st.storedWidth = s.value(QStringLiteral("width")).toInt();
        st.storedHeight = s.value(QStringLiteral("height")).toInt();
        readPixelShape(s.value(QStringLiteral("sample_aspect_ratio")).toString(), st);
        st.quarterTurn = quarterTurned(s);
        setDisplayedSize(st);
        st.fps = rate(s.value(QStringLiteral("avg_frame_rate")).toString());
        if (st.fps <= 0)
            st.fps = rate(s.value(QStringLiteral("r_frame_rate")).toString());
        st.sampleRate = s.value(QStringLiteral("sample_rate")).toString().toInt();
        st.channels = s.value(QStringLiteral("channels")).toInt();
        st.coverPicture = s.value(QStringLiteral("disposition")).toObject().value(QStringLiteral("attached_pic")).toInt() != 0;
        if (st.type == QLatin1String("video")) {
            st.fieldOrder = stated(s.value(QStringLiteral("field_order")).toString());
            st.colorPrimaries = stated(s.value(QStringLiteral("color_primaries")).toString());
            st.colorTransfer = stated(s.value(QStringLiteral("color_transfer")).toString());
            st.colorSpace = stated(s.value(QStringLiteral("color_space")).toString());
            st.colorRange = stated(s.value(QStringLiteral("color_range")).toString());
            st.pixelFormat = s.value(QStringLiteral("pix_fmt")).toString();
        }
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
