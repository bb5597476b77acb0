/*
 * Turns ffmpeg's logged description of its input into MediaFacts. InputDumpReader::take is fed one
 * log line at a time and moves from Before (waiting for the "Input #0" header) to Inside
 * (duration, stream lines, rotation and metadata blocks) to Done at the stream mapping or output
 * header. Stream lines are cut up by regular expressions, with helpers reading the pixel shape,
 * colour details and channel layout, and setDisplayedSize recomputes the shown size whenever the
 * shape or turn changes. Metadata lines go through takeMetadataLine, which keeps only recording
 * tags and stream creation times, and takeExactTagsFrom later swaps those for the probe's exact
 * text where dumpedTagText shows they match.
 */
#include "mediafacts.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace {

// "64:45" into its two numbers; anything else (absent, "0:1", "N/A") leaves them alone.
void readPixelShape(const QString &text, MediaFacts::Stream &s)
{
    // At most six digits per side keeps toInt from overflowing, and both sides must be positive,
    // so "0:1" keeps the 1:1 default.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,6}):(\\d{1,6})$"));
    const auto m = re.match(text);
    if (m.hasMatch() && m.captured(1).toInt() > 0 && m.captured(2).toInt() > 0) {
        s.sarNum = m.captured(1).toInt();
        s.sarDen = m.captured(2).toInt();
    }
}

// The libraries say "unknown" (or "unspecified") for what a file leaves open.
QString stated(const QString &name)
{
    // An empty QString is how Stream's colour fields say "not stated".
    return name == QLatin1String("unknown") || name == QLatin1String("unspecified") ? QString() : name;
}

// The details ffmpeg's stream line gives in brackets after the pixel format, such as
// "tv, bt2020nc/bt2020/arib-std-b67, progressive" or "tv, bt709, top first": the range, the
// matrix/primaries/transfer (one name when all three agree) and the field order.
void readPictureDetails(const QString &details, MediaFacts::Stream &s)
{
    // ffmpeg's field-order words mapped to the short codes kept in fieldOrder.
    static const QHash<QString, QString> fieldOrders{
        {QStringLiteral("progressive"), QStringLiteral("progressive")},
        {QStringLiteral("top first"), QStringLiteral("tt")},
        {QStringLiteral("bottom first"), QStringLiteral("bb")},
        {QStringLiteral("top coded first (swapped)"), QStringLiteral("tb")},
        {QStringLiteral("bottom coded first (swapped)"), QStringLiteral("bt")}};
    static const QRegularExpression colourName(QStringLiteral("^[a-z][a-z0-9_-]*$"));
    // Tests run in order: range word, field order, slash triple, then a lone lowercase name; a
    // part matching none of them is ignored.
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
            // A single name such as "bt709" means matrix, primaries and transfer all agree.
            s.colorSpace = s.colorPrimaries = s.colorTransfer = stated(part);
        }
    }
}

} // namespace

bool isQuarterTurn(double degrees)
{
    if (!std::isfinite(degrees))
        return false;
    // fmod keeps the sign, so -90 gives quarters -1 (odd, a quarter turn); 450 becomes 90; 180
    // gives 2 (even, no); 89.6 rounds to 1 quarter with a difference of 0.4, under the one-degree
    // tolerance.
    const double withinTurn = std::fmod(degrees, 360.0);
    const long quarters = std::lround(withinTurn / 90.0);
    return std::fabs(withinTurn - quarters * 90.0) < 1 && quarters % 2 != 0;
}

bool isRecordingTag(const QString &key)
{
    static const QStringList kept{
        // when and where
        QStringLiteral("creation_time"), QStringLiteral("date"), QStringLiteral("location"),
        QStringLiteral("com.apple.quicktime.creationdate"), QStringLiteral("com.apple.quicktime.location.ISO6709"),
        QStringLiteral("com.apple.quicktime.location.accuracy.horizontal"),
        // the device
        QStringLiteral("make"), QStringLiteral("model"), QStringLiteral("com.apple.quicktime.make"),
        QStringLiteral("com.apple.quicktime.model"), QStringLiteral("com.apple.quicktime.software"),
        QStringLiteral("com.android.manufacturer"), QStringLiteral("com.android.model"),
        QStringLiteral("com.android.version"),
        // what the user wrote
        QStringLiteral("title"), QStringLiteral("comment"), QStringLiteral("description"),
        QStringLiteral("com.apple.quicktime.title"), QStringLiteral("com.apple.quicktime.comment"),
        QStringLiteral("com.apple.quicktime.description")};
    // Exact, case-sensitive match against the list.
    return kept.contains(key);
}

QString dumpedTagText(const QString &text)
{
    // ffmpeg prints a tag's text in pieces between the characters \b \n \v \f \r, each piece
    // cut to 255 bytes; \r becomes a blank, \n a new line, the others nothing. Every line
    // reaches the reader without the blanks at its end.
    const auto lineOf = [](const QByteArray &bytes) {
        QString l = QString::fromUtf8(bytes);
        while (!l.isEmpty() && l.back().isSpace())
            l.chop(1);
        return l;
    };
    const auto breaksPiece = [](char c) { return c == '\b' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    const QByteArray bytes = text.toUtf8();
    QStringList lines;
    QByteArray line;
    // Example: "a\rb\nc " gives the pieces "a" and "b", with \r adding a blank between them, so "a
    // b" is one line; \n closes that line, and "c " loses its trailing blank, giving "a b\nc".
    for (qsizetype i = 0; i < bytes.size();) {
        qsizetype end = i;
        while (end < bytes.size() && !breaksPiece(bytes[end]))
            ++end;
        // Only the first 255 bytes of each piece are kept; the rest up to the next break character
        // is dropped.
        line += bytes.mid(i, std::min<qsizetype>(end - i, 255));
        i = end;
        if (i < bytes.size()) {
            if (bytes[i] == '\r')
                line += ' ';
            else if (bytes[i] == '\n') {
                lines << lineOf(line);
                line.clear();
            }
            ++i;
        }
    }
    // The last line is pushed even when empty, so text ending in \n ends in an empty line.
    lines << lineOf(line);
    return lines.join(QLatin1Char('\n'));
}

void MediaFacts::takeExactTagsFrom(const MediaFacts &probed)
{
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        const auto exact = probed.tags.constFind(it.key());
        // Only tags this description already holds are replaced, never added, and only when the
        // probe's text shortened the dump's way equals them.
        if (exact != probed.tags.cend() && dumpedTagText(*exact) == *it)
            *it = *exact;
    }
    // HDR10's mastering display and light level come from the probe alone, which looks at the
    // first picture for them; ffmpeg's description of its input does not state them.
    for (Stream &s : streams) {
        for (const Stream &p : probed.streams) {
            // Transfer must also agree so HDR data is not carried onto a stream whose transfer the
            // two readings disagree on; if several probe streams match, the last one's values
            // stay.
            if (p.index == s.index && p.type == s.type && p.colorTransfer == s.colorTransfer) {
                s.masteringDisplay = p.masteringDisplay;
                s.contentLight = p.contentLight;
            }
        }
    }
}

void setDisplayedSize(MediaFacts::Stream &s)
{
    int w = s.storedWidth, h = s.storedHeight;
    // 64-bit so that width times numerator cannot overflow int.
    qint64 num = s.sarNum, den = s.sarDen;
    if (num <= 0 || den <= 0)
        num = den = 1;
    if (s.quarterTurn) {
        std::swap(w, h);
        // The pixel shape turns with the picture: 64:45 on a turned stream becomes 45:64 applied
        // to the former height.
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
    // Checked in this order; the first complaint found is the one reported.
    if (text.contains(QLatin1String("moov atom not found")))
        return QStringLiteral("the input file is incomplete or damaged: its index (moov atom) is missing");
    if (text.contains(QLatin1String("Invalid data found when processing input")))
        return QStringLiteral("the input is not a media file that can be read (invalid data)");
    return {};
}

void InputDumpReader::take(const QString &line)
{
    // Only input #0, opened through an inherited descriptor, starts the description.
    static const QRegularExpression input(QStringLiteral("^\\[info\\] Input #0, (.+), from 'file:/proc/self/fd/\\d+':$"));
    static const QRegularExpression duration(QStringLiteral(
        "^\\[info\\]   Duration: (N/A|(\\d+):(\\d\\d):(\\d\\d)\\.(\\d\\d))(?:, start: (-?\\d+\\.\\d+))?, bitrate: (N/A|(\\d+) kb/s)$"));
    static const QRegularExpression stream(QStringLiteral(
        "^\\[info\\]   Stream #0:(\\d+)(?:\\[0x[0-9a-f]+\\])?(?:\\(([^)]*)\\))?: (Video|Audio|Subtitle|Data|Attachment): ([A-Za-z0-9_]+)(.*)$"));
    static const QRegularExpression size(QStringLiteral(", (\\d{1,5})x(\\d{1,5})\\b"));
    static const QRegularExpression shape(QStringLiteral("\\bSAR (\\d+:\\d+) DAR"));
    static const QRegularExpression guessed(QStringLiteral("\\[warning\\] Estimating duration from bitrate"));
    static const QRegularExpression fps(QStringLiteral(", (\\d+(?:\\.\\d+)?) fps"));
    static const QRegularExpression audio(QStringLiteral(", (\\d+) Hz, ([^,]+)"));
    static const QRegularExpression rotation(QStringLiteral("^\\[info\\]\\s+displaymatrix: rotation of (-?\\d+(?:\\.\\d+)?) degrees"));
    static const QRegularExpression end(QStringLiteral("^\\[info\\] (Stream mapping:|Output #0)"));

    // Once Done, every later line is ignored.
    if (m_state == Done)
        return;
    // Inside a metadata block lines go to takeMetadataLine first; when it returns false the block
    // has ended and this same line is read as a normal line below.
    if (m_state == Inside && m_block != NoBlock && takeMetadataLine(line))
        return;
    m_block = NoBlock;
    if (m_state == Before) {
        // The estimating-duration warning is only looked for before the Input header.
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
    // "  Metadata:" holds the file's tags, "    Metadata:" those of the stream or chapter above.
    const bool fileLevel = line == QLatin1String("[info]   Metadata:");
    if (fileLevel || line == QLatin1String("[info]     Metadata:")) {
        // A stream-depth block after a chapter header becomes OtherBlock: read to its end but kept
        // nowhere. Keys sit two blanks deeper than the header, hence 4 and 6.
        m_block = fileLevel ? FileBlock : m_lastHeaderWasStream && !m_facts.streams.isEmpty() ? StreamBlock : OtherBlock;
        m_blockIndent = fileLevel ? 4 : 6;
        m_lastKey.clear();
        return;
    }
    if (line.startsWith(QLatin1String("[info]   Chapter")) || line.startsWith(QLatin1String("[info]     Chapter"))) {
        // Clears the flag so chapter metadata is not stored on the last stream.
        m_lastHeaderWasStream = false;
        return;
    }
    // Only the first Duration line counts. Example: "01:02:03.45" gives 3600 + 120 + 3 + 0.45 =
    // 3723.45 seconds; a missing start reads as 0, "N/A" bitrate leaves bitRate unset, "1500 kb/s"
    // gives 1500000.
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
        m_lastHeaderWasStream = true;
        MediaFacts::Stream st;
        st.index = m.captured(1).toInt();
        // "und" (undetermined) is stored as no language.
        st.language = m.captured(2) == QLatin1String("und") ? QString() : m.captured(2);
        st.type = m.captured(3).toLower();
        st.codec = m.captured(4);
        const QString rest = m.captured(5);
        st.defaultTrack = rest.contains(QLatin1String(" (default)"));
        st.forced = rest.contains(QLatin1String(" (forced)"));
        if (st.type == QLatin1String("video")) {
            const auto sz = size.match(rest);
            // With no size match the captures are empty and both become 0.
            st.storedWidth = sz.captured(1).toInt();
            st.storedHeight = sz.captured(2).toInt();
            // The container's shape, when it differs from the codec's, comes last and wins.
            QString lastShape;
            for (auto it = shape.globalMatch(rest); it.hasNext();)
                lastShape = it.next().captured(1);
            readPixelShape(lastShape, st);
            // Computed now without a turn; a later displaymatrix line recomputes it.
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
            // The layout name before any "(" is looked up first ("5.1(side)" gives 6); failing
            // that the leading number is used ("6 channels" gives 6), and anything else gives 0.
            st.channels = layouts.value(layout.section(QLatin1Char('('), 0, 0), layout.section(QLatin1Char(' '), 0, 0).toInt());
        }
        m_facts.streams.append(st);
        return;
    }
    // A rotation belongs to the last stream read; a stream already turned is not turned again, and
    // the size is recomputed from the stored size, so nothing compounds.
    if (auto m = rotation.match(line); m.hasMatch() && !m_facts.streams.isEmpty()) {
        MediaFacts::Stream &last = m_facts.streams.last();
        if (last.type == QLatin1String("video") && !last.quarterTurn && isQuarterTurn(m.captured(1).toDouble())) {
            last.quarterTurn = true;
            setDisplayedSize(last);
        }
    }
}

// One line of a metadata block: "<indent>key<blanks>: text", or "<indent><16 blanks>: text"
// going on with the text of the key above. false: the block has ended at this line.
bool InputDumpReader::takeMetadataLine(const QString &line)
{
    static const QLatin1String prefix("[info] ");
    if (!line.startsWith(prefix))
        return false;
    const QStringView body = QStringView(line).mid(prefix.size());
    qsizetype indent = 0;
    while (indent < body.size() && body[indent] == QLatin1Char(' '))
        ++indent;
    // A line shallower than the block's keys ends the block.
    if (indent < m_blockIndent)
        return false;
    const QStringView rest = body.mid(indent);
    qsizetype colon = rest.indexOf(QLatin1String(": "));
    // "key:" at the end of the line, with no text after it.
    if (colon < 0 && rest.endsWith(QLatin1Char(':')))
        colon = rest.size() - 1;
    if (colon < 0)
        return false;
    const QString key = rest.left(colon).trimmed().toString();
    // min keeps mid from starting past the end when the colon is the last character.
    const QString text = rest.mid(std::min(colon + 2, rest.size())).toString();
    QString *value = nullptr;
    // An empty key is a continuation line; with no kept key before it, it is consumed and dropped.
    if (key.isEmpty()) {
        if (m_lastKey.isEmpty())
            return true;
        // m_lastKey is only set in file and stream blocks, so anything other than FileBlock here
        // means the stream's creation time.
        value = m_block == FileBlock ? &m_facts.tags[m_lastKey]
                                     : &m_facts.streams.last().creationTime;
        *value += QLatin1Char('\n') + text;
        return true;
    }
    // An unkept key clears m_lastKey so that its continuation lines do not attach to an earlier
    // kept key.
    m_lastKey.clear();
    if (m_block == FileBlock && isRecordingTag(key)) {
        m_lastKey = key;
        // A repeated key replaces the earlier text.
        m_facts.tags.insert(key, text);
    } else if (m_block == StreamBlock && key == QLatin1String("creation_time")) {
        m_lastKey = key;
        m_facts.streams.last().creationTime = text;
    }
    return true;
}

const MediaFacts::Stream *MediaFacts::video() const
{
    // Cover pictures and streams whose size could not be read are skipped.
    for (const Stream &s : streams)
        if (s.type == QLatin1String("video") && !s.coverPicture && s.width > 0 && s.height > 0)
            return &s;
    return nullptr;
}

const MediaFacts::Stream *MediaFacts::audio() const
{
    // The first audio stream in listed order, whatever its default mark.
    for (const Stream &s : streams)
        if (s.type == QLatin1String("audio"))
            return &s;
    return nullptr;
}
