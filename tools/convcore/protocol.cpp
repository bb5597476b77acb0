/*
 * Formats every line convcore writes for the reading program, and parses what ffmpeg writes back.
 * say and fail go through writeLine, which either appends to the buffer set by captureInto or
 * writes the whole line to descriptor 1 or 2. Text taken from the input passes through plainWord,
 * shownName and quotedPath, so it cannot carry a word the reader acts on. ProgressFeed and
 * FfmpegLog both buffer bytes until a newline. The first turns each -progress block into one line;
 * the second keeps error lines, a fault count and the size summary for failureReason and the
 * success line.
 */
#include "protocol.h"

#include "mediafacts.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <unistd.h>

namespace {

// Shared by say and fail. When it is non-null, lines are appended to it and nothing reaches the
// console.
QByteArray *g_capture = nullptr;

// Loops because write may accept only part of the line; after a short write, p advances and the
// rest is written.
void writeLine(int fd, const QString &line)
{
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    if (g_capture) {
        g_capture->append(bytes);
        return;
    }
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return; // nobody reads any more: the pump hears about it through SIGPIPE
        }
        p += n;
        left -= n;
    }
}

// Words the program acts on: failure words, the end marker, and the fields it cuts out.
const QLatin1String kReaderWords[] = {
    QLatin1String("unknown"),  QLatin1String("incorrect"), QLatin1String("no file"),
    QLatin1String("unable"),   QLatin1String("unsupported"), QLatin1String("could not"),
    QLatin1String("error"),    QLatin1String("no such file"), QLatin1String("global"),
    QLatin1String("time="),    QLatin1String("bitrate"),   QLatin1String("duration:"),
    QLatin1String("resolution:"), QLatin1String("input #"), QLatin1String("output #"),
};

using Protocol::plainWord;

// Numbers come straight from the facts, and words go through plainWord. The stored size and pixel
// shape appear only when sarNum differs from sarDen, as in "(stored 1440x1080, pixel shape 4:3)",
// and a cover picture gets no fps.
QString streamLine(const MediaFacts::Stream &s, int position)
{
    QString line = QStringLiteral("    Stream #0:%1: ").arg(position);
    if (s.type == QLatin1String("video")) {
        line += QStringLiteral("Video: %1, %2x%3").arg(plainWord(s.codec)).arg(s.width).arg(s.height);
        if (s.sarNum != s.sarDen)
            line += QStringLiteral(" (stored %1x%2, pixel shape %3:%4)")
                        .arg(s.storedWidth).arg(s.storedHeight).arg(s.sarNum).arg(s.sarDen);
        // fps is printed with two decimals, then the regex strips trailing zeros and a bare point:
        // 25.00 becomes 25, 23.50 becomes 23.5 and 29.97 stays as it is.
        if (s.coverPicture)
            line += QStringLiteral(" (cover picture)");
        else if (s.fps > 0)
            line += QStringLiteral(", %1 fps").arg(QString::number(s.fps, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$"))));
    } else if (s.type == QLatin1String("audio")) {
        line += QStringLiteral("Audio: %1, %2 Hz, %3 channels").arg(plainWord(s.codec)).arg(s.sampleRate).arg(s.channels);
    } else {
        // Any other stream type shows its type word capitalised, so "subtitle" becomes "Subtitle:
        // <codec>".
        QString kind = plainWord(s.type);
        if (!kind.isEmpty())
            kind[0] = kind[0].toUpper();
        line += kind + QStringLiteral(": ") + plainWord(s.codec);
    }
    return line;
}

// The value after "key=", trimmed. An empty string comes back when the line starts with some other
// key.
QString valueOf(const QByteArray &line, const char *key)
{
    const QByteArray k = QByteArray(key) + '=';
    return line.startsWith(k) ? QString::fromLatin1(line.mid(k.size())).trimmed() : QString();
}

} // namespace

namespace Protocol {

// The word is cut to 40 characters, then every character outside the allowed set becomes "?". The
// result is checked again for reader words, since "error" survives that filter. An empty word also
// becomes "?".
QString plainWord(const QString &word)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.,-]"));
    QString w = word.left(40);
    w.replace(unsafe, QStringLiteral("?"));
    return carriesReaderWords(w) || w.isEmpty() ? QStringLiteral("?") : w;
}

void say(const QString &line)
{
    writeLine(1, line);
}

void fail(const QString &reason)
{
    writeLine(2, QStringLiteral("Error: ") + reason);
}

void captureInto(QByteArray *sink)
{
    g_capture = sink;
}

QByteArray *capture()
{
    return g_capture;
}

// Case-insensitive substring match, so "Errors.mkv" or "TIME=" both count.
bool carriesReaderWords(const QString &text)
{
    for (const QLatin1String &w : kReaderWords)
        if (text.contains(w, Qt::CaseInsensitive))
            return true;
    return false;
}

// A control character or a reader word anywhere in the last path part hides the whole name. An
// empty last part, as with a path ending in "/", is hidden too.
QString shownName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("(name not shown)");
    if (name.isEmpty() || carriesReaderWords(name))
        return QStringLiteral("(name not shown)");
    return name;
}

// Unlike shownName, this keeps the whole path and any reader words; only control characters are
// replaced.
QString quotedPath(const QString &path)
{
    QString p = path;
    for (QChar &c : p)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    return QLatin1Char('\'') + p + QLatin1Char('\'');
}

// Negative values clamp to 0, and adding half a hundredth before floor rounds to the nearest.
// Example: 3725.456 s gives 372546 hundredths, shown as 01:02:05.46. Hours are not wrapped, so
// past 99 they take more than two digits.
QString clockText(double seconds)
{
    // Bounded (to about 30,000 years) so that no length a file claims overflows the count.
    const qint64 hundredths = qint64(std::floor(std::min(std::max(0.0, seconds), 1e12) * 100 + 0.5));
    const qint64 secs = hundredths / 100;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(secs / 3600, 2, 10, QLatin1Char('0'))
        .arg(secs / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(secs % 60, 2, 10, QLatin1Char('0'))
        .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

// The bit rate is shown in whole kb/s through integer division by 1000, and the start time with
// six decimals. The Resolution line appears only when facts.video() finds a video stream.
QStringList inputLines(const MediaFacts &facts, const QString &path)
{
    QStringList lines;
    lines << QStringLiteral("Input #0, %1, from '%2':").arg(plainWord(facts.formatName), shownName(path));
    const QString duration = facts.duration ? clockText(*facts.duration) : QStringLiteral("N/A");
    const QString bitRate = facts.bitRate ? QStringLiteral("%1 kb/s").arg(*facts.bitRate / 1000) : QStringLiteral("N/A");
    lines << QStringLiteral("  Duration: %1, start: %2, bitrate: %3")
                 .arg(duration, QString::number(facts.start, 'f', 6), bitRate);
    if (const MediaFacts::Stream *v = facts.video())
        lines << QStringLiteral("  Resolution: %1x%2").arg(v->width, 4).arg(v->height, 4);
    for (qsizetype i = 0; i < facts.streams.size(); ++i)
        lines << streamLine(facts.streams[i], int(i));
    return lines;
}

} // namespace Protocol

// A line may arrive split across calls, so m_pending keeps the incomplete tail. frame, fps and
// bitrate persist between blocks, so a block lacking a key repeats the last value. Only a
// progress= line emits output.
QStringList ProgressFeed::feed(QByteArrayView bytes)
{
    QStringList lines;
    m_pending.append(bytes.data(), bytes.size());
    qsizetype nl;
    while ((nl = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(nl).trimmed();
        m_pending.remove(0, nl + 1);
        if (line.startsWith("frame="))
            m_frame = valueOf(line, "frame");
        else if (line.startsWith("fps="))
            m_fps = valueOf(line, "fps");
        else if (line.startsWith("bitrate="))
            m_bitrate = valueOf(line, "bitrate");
        else if (line.startsWith("out_time_us=")) {
            bool ok = false;
            const qint64 us = valueOf(line, "out_time_us").toLongLong(&ok);
            if (ok)
                m_outTimeUs = std::max<qint64>(0, us);
        } else if (line.startsWith("progress=")) {
            // "512.3kbits/s" gives 512.3. "N/A" or any other form gives -1, which prints as N/A.
            const double kbits = m_bitrate.endsWith(QLatin1String("kbits/s"))
                ? m_bitrate.chopped(7).toDouble() : -1;
            const QString rate = kbits >= 0 ? QStringLiteral("%1kbits/s").arg(kbits, 6, 'f', 1)
                                            : QStringLiteral("N/A");
            // Two decimals and one space before "bitrate": the program cuts the whole seconds
            // out of exactly this shape.
            const qint64 frames = m_frame.toLongLong();
            double fps = m_fps.toDouble();
            // When ffmpeg's fps is missing or 0, frames divided by the wall-clock time since
            // construction stand in: 120 frames after 2000 ms gives 60.
            if (fps <= 0 && m_clock.elapsed() > 0)
                fps = frames * 1000.0 / m_clock.elapsed();
            // Whole seconds, then hundredths: 4800000 us gives 4 and 80, so time=4.80.
            lines << QStringLiteral("frame=%1 fps=%2 time=%3.%4 bitrate=%5")
                         .arg(frames, 5)
                         .arg(qRound(fps), 3)
                         .arg(m_outTimeUs / 1000000)
                         .arg(m_outTimeUs / 10000 % 100, 2, 10, QLatin1Char('0'))
                         .arg(rate);
        }
    }
    return lines;
}

// Each complete line, decoded as UTF-8, goes to takeLine. Leftover bytes wait for the next call or
// for finish().
void FfmpegLog::feed(QByteArrayView bytes)
{
    m_pending.append(bytes.data(), bytes.size());
    qsizetype nl;
    while ((nl = m_pending.indexOf('\n')) >= 0) {
        takeLine(QString::fromUtf8(m_pending.left(nl)));
        m_pending.remove(0, nl + 1);
    }
    // A runaway line without an end must not grow without bound.
    if (m_pending.size() > 65536)
        m_pending.clear();
}

void FfmpegLog::finish()
{
    if (!m_pending.isEmpty())
        takeLine(QString::fromUtf8(m_pending));
    m_pending.clear();
}

// Every line is first offered to the input-description reader. It is then classified as a repeat
// count, an error or fatal line, the empty-output notice, or the final stats line.
void FfmpegLog::takeLine(const QString &rawLine)
{
    const QString line = rawLine.trimmed();
    m_input.take(line);
    // ffmpeg folds a line said again and again into one count.
    static const QRegularExpression repeated(QStringLiteral("^(?:\\[\\w+\\] )?Last message repeated (\\d+) times?$"));
    // A repeat count adds to the faults only when the line it repeats was an [error] line. Either
    // way, the repeat line itself goes no further.
    if (const auto m = repeated.match(line); m.hasMatch()) {
        if (m_lastWasFault)
            m_faults += m.captured(1).toInt();
        return;
    }
    // Only [error] counts as a fault; [fatal] lines are kept as errors but not counted.
    m_lastWasFault = line.contains(QLatin1String("[error]"));
    if (m_lastWasFault)
        ++m_faults;
    if (line.contains(QLatin1String("[error]")) || line.contains(QLatin1String("[fatal]"))) {
        if (line.contains(QLatin1String("Format not on whitelist")))
            m_formatRefused = true;
        // Keeps the first 50 error lines; failureReason reads the first of them.
        if (m_errors.size() < 50)
            m_errors << line;
        return;
    }
    if (line.contains(QLatin1String("Output file is empty, nothing was encoded")))
        m_emptyOutput = true;
    static const QRegularExpression stats(QStringLiteral(
        "^\\[info\\] video:(\\d+)kB audio:(\\d+)kB subtitle:(\\d+)kB other streams:(\\d+)kB "
        "global headers:(\\d+)kB muxing overhead: ([0-9.]+%|unknown)$"));
    const auto m = stats.match(line);
    if (m.hasMatch()) {
        // No bytes of any kind and no overhead to compute: ffmpeg wrote headers only.
        if (m.captured(6) == QLatin1String("unknown")
            && m.captured(1).toInt() + m.captured(2).toInt() + m.captured(3).toInt() + m.captured(4).toInt() == 0)
            m_emptyOutput = true;
        // An overhead of "unknown" is shown as "n/a". The kB numbers pass through as ffmpeg
        // printed them.
        const QString overhead = m.captured(6) == QLatin1String("unknown") ? QStringLiteral("n/a") : m.captured(6);
        m_summary = QStringLiteral("video:%1kB audio:%2kB subtitle:%3kB other streams:%4kB global headers:%5kB "
                                   "muxing overhead: %6")
                        .arg(m.captured(1), m.captured(2), m.captured(3), m.captured(4), m.captured(5), overhead);
    }
}

// Checks in a fixed order. First comes a reading problem found by inputReadingProblem over all
// kept errors, then the whitelist refusal, then known messages scanned line by line, where the
// first match wins. Otherwise the answer is the first error line without its prefix, cut to 300
// characters.
QString FfmpegLog::failureReason() const
{
    static const QRegularExpression sampleRate(QStringLiteral("Specified sample rate (\\d+) is not supported"));
    static const QRegularExpression noTag(QStringLiteral("Could not find tag for codec (\\S+) in stream"));
    // Strips an optional "[name @ 0x...] " context and the "[error] " or "[fatal] " tag.
    static const QRegularExpression prefix(QStringLiteral("^(\\[[^\\]]*@ 0x[0-9a-f]+\\] )?\\[(error|fatal)\\] "));
    const QString problem = inputReadingProblem(m_errors.join(QLatin1Char('\n')));
    if (!problem.isEmpty())
        return problem;
    if (m_formatRefused)
        return QStringLiteral("the input is not a media file that can be read: it is a playlist or list naming "
                              "other files, or not the kind of file it was when it was added");
    for (const QString &e : m_errors) {
        auto m = sampleRate.match(e);
        if (m.hasMatch())
            return QStringLiteral("the audio encoder cannot write a sample rate of %1 Hz").arg(m.captured(1));
        m = noTag.match(e);
        if (m.hasMatch())
            return QStringLiteral("the output file type cannot hold %1").arg(m.captured(1));
        if (e.contains(QLatin1String("No space left on device")))
            return QStringLiteral("the disk is full");
        if (e.contains(QLatin1String("Invalid too big or non positive size")))
            return QStringLiteral("the crop amounts leave no picture");
    }
    if (m_errors.isEmpty())
        return QStringLiteral("ffmpeg stopped without saying why");
    QString first = m_errors.first();
    first.remove(prefix);
    return QStringLiteral("ffmpeg failed: %1").arg(first.left(300));
}
