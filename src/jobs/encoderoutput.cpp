/*
 * Turns the encoder's console text into events. feed and feedBytes cut what arrives into whole
 * lines and keep the unfinished tail in m_partialBytes or m_partial for the next call. Each whole
 * line goes to readLine, which appends that line's events in a fixed order. finish must come last,
 * to read a tail that never got its line end. readLine also keeps the first failing line and the
 * first "Error:" text across calls, which failureReason reports, and ParseProbeOutput runs one
 * Probe reader over a whole probe output.
 */
#include "jobs/encoderoutput.h"

#include "base/clocktext.h"

#include <QRegularExpression>

namespace {

const QString kDuration = QStringLiteral("Duration:");
const QString kResolution = QStringLiteral("Resolution:");
const QString kTime = QStringLiteral("time=");
const QString kBitrate = QStringLiteral("bitrate");
const QString kGlobal = QStringLiteral("global");

// The line without the file name that an "Input #0, …, from '…':" or "Output #0, …, to '…':"
// line quotes.
QString WithoutQuotedName(const QString &line)
{
    // Only the trimmed start is tested, so blanks before "Input #" still count; every other line
    // comes back unchanged.
    const QStringView head = QStringView(line).trimmed();
    if (!head.startsWith(QLatin1String("Input #")) && !head.startsWith(QLatin1String("Output #")))
        return line;
    // The first and last quote bound the name, so a name holding quotes of its own is still cut
    // whole. Both quotes stay: "from 'global.mp4':" becomes "from '':".
    const qsizetype open = line.indexOf(QLatin1Char('\''));
    const qsizetype close = line.lastIndexOf(QLatin1Char('\''));
    if (open < 0 || close <= open)
        return line;
    return line.left(open + 1) + line.mid(close);
}

EncoderEvent Event(EncoderEvent::Kind kind, const QString &text = QString())
{
    EncoderEvent e;
    e.kind = kind;
    e.text = text;
    return e;
}

} // namespace

EncoderOutput::EncoderOutput(Reader reader)
    : m_words(failureWords(reader))
{
}

QStringList EncoderOutput::failureWords(Reader reader)
{
    if (reader == Probe)
        return {QStringLiteral("Unknown"), QStringLiteral("no such file"), QStringLiteral("Incorrect"),
                QStringLiteral("no file"), QStringLiteral("Unable"), QStringLiteral("Unsupported")};
    return {QStringLiteral("Unknown"), QStringLiteral("Incorrect"), QStringLiteral("incorrect"),
            QStringLiteral("no file"), QStringLiteral("Unable"), QStringLiteral("Could not"), QStringLiteral("Error")};
}

QList<EncoderEvent> EncoderOutput::feed(const QString &chunk)
{
    QList<EncoderEvent> events;
    m_partial += chunk;
    qsizetype start = 0;
    // Each "\n" or "\r" ends a line, so "\r\n" gives an extra empty line between them; an empty
    // line matches no key and no failure word, so it adds no event.
    for (qsizetype i = 0; i < m_partial.size(); ++i) {
        const QChar c = m_partial.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            readLine(m_partial.mid(start, i - start), events);
            start = i + 1;
        }
    }
    // Only the text after the last line end is kept; with no line end in the chunk, start stays 0
    // and all of it waits.
    m_partial.remove(0, start);
    return events;
}

QList<EncoderEvent> EncoderOutput::feedBytes(const QByteArray &bytes)
{
    // A line end is one byte of its own in UTF-8, never part of a character. The bytes kept from
    // before hold none, so only the new ones are looked through.
    const qsizetype kept = m_partialBytes.size();
    m_partialBytes += bytes;
    qsizetype end = m_partialBytes.size();
    // Walks back over the new bytes to just past the last line end. Example: 3 kept bytes and 10
    // new ones ending "\rab" give end 11, so 11 bytes are decoded and "ab" waits.
    while (end > kept && m_partialBytes.at(end - 1) != '\n' && m_partialBytes.at(end - 1) != '\r')
        --end;
    // No line end among the new bytes: nothing is decoded and everything waits for the next read.
    if (end == kept)
        return {};
    const QString lines = QString::fromUtf8(m_partialBytes.first(end));
    m_partialBytes.remove(0, end);
    return feed(lines);
}

QList<EncoderEvent> EncoderOutput::finish()
{
    QList<EncoderEvent> events;
    m_partial += QString::fromUtf8(m_partialBytes); // a last line without its line end
    m_partialBytes.clear();
    // Called even when nothing is left over; an empty line yields no event.
    readLine(m_partial, events);
    m_partial.clear();
    return events;
}

void EncoderOutput::readLine(QString line, QList<EncoderEvent> &events)
{
    // The encoder's own line, whole: nothing else in it is searched.
    static const QRegularExpression naming(QStringLiteral("^Naming: ([0-9a-f:.]{1,400})$"));
    // A Naming line returns before the name is stripped and before any other key is looked for, so
    // its identity text can count neither as a failure word nor as "global".
    if (const QRegularExpressionMatch m = naming.match(line); m.hasMatch()) {
        events << Event(EncoderEvent::Naming, m.captured(1));
        return;
    }
    line = WithoutQuotedName(line);

    // Skips the blank after "Duration:" and takes 8 characters: "  Duration: 00:01:23.45, start"
    // gives "00:01:23".
    if (const qsizetype d = line.indexOf(kDuration); d >= 0) {
        events << Event(EncoderEvent::Duration, line.mid(d + kDuration.size() + 1, 8));
    }

    // Four characters each, with one separator between: "Resolution:  640x 480".
    if (const qsizetype r = line.indexOf(kResolution); r >= 0) {
        EncoderEvent e = Event(EncoderEvent::PictureSize);
        // In "Resolution:  640x 480" the width field is the 4 characters after the first blank ("
        // 640") and the height field starts past the "x" (" 480").
        const QString w = line.mid(r + kResolution.size() + 1, 4).trimmed();
        const QString h = line.mid(r + kResolution.size() + 6, 4).trimmed();
        // The first field that is no number becomes the text and both sides are then zeroed, so a
        // PictureSize event carries either two numbers or one bad field.
        if (!TryStrToInt(w, e.width))
            e.text = w;
        else if (!TryStrToInt(h, e.height))
            e.text = h;
        if (!e.text.isEmpty())
            e.width = e.height = 0;
        events << e;
    }

    // "time=12.34 bitrate": the text between, less the decimals and the blank, is the whole
    // seconds. Where it is no whole number (or "bitrate" comes first) there is no progress.
    if (const qsizetype t = line.indexOf(kTime); t >= 0) {
        const qsizetype b = line.indexOf(kBitrate);
        // 9 is the 5 characters of "time=" plus 4 for ".34 ": "time=12.34 bitrate" at 0 gives b
        // 11, length 2 and the text "12".
        const qsizetype length = b - t - 9;
        EncoderEvent e = Event(EncoderEvent::Progress);
        if (b >= 0 && length > 0 && TryStrToInt(line.mid(t + kTime.size(), length), e.seconds))
            events << e;
    }

    if (line.contains(kGlobal))
        events << Event(EncoderEvent::Done);

    // The word found earliest in the line wins; at the same position the one listed first stays,
    // since only a strictly smaller position replaces it.
    qsizetype first = -1;
    QString word;
    for (const QString &w : m_words) {
        const qsizetype at = line.indexOf(w);
        if (at >= 0 && (first < 0 || at < first)) {
            first = at;
            word = w;
        }
    }
    if (first >= 0) {
        events << Event(EncoderEvent::Failed, word);
        // Only the first failing line and the first "Error:" text are kept; later failures still
        // yield events but change neither. "Error:" is only looked for in a line that already
        // holds a failure word.
        if (m_failedLine.isEmpty())
            m_failedLine = line.simplified();
        static const QString kError = QStringLiteral("Error:");
        if (const qsizetype e = line.indexOf(kError); e >= 0 && m_errorReason.isEmpty())
            m_errorReason = line.mid(e + kError.size()).simplified();
    }
}

ProbeResult ParseProbeOutput(const QString &all)
{
    ProbeResult result;
    // Empty output returns the defaults before any reading: not rejected, duration "--:--:--", no
    // size.
    if (all.isEmpty())
        return result;

    EncoderOutput reader(EncoderOutput::Probe);
    QList<EncoderEvent> events = reader.feed(all);
    events += reader.finish();

    bool haveDuration = false;
    bool haveSize = false;
    QString badSize;
    // Only the first event of each kind counts; later durations, sizes and failure words are
    // ignored.
    for (const EncoderEvent &e : std::as_const(events)) {
        if (e.kind == EncoderEvent::Duration && !haveDuration) {
            haveDuration = true;
            result.duration = e.text;
        } else if (e.kind == EncoderEvent::PictureSize && !haveSize) {
            haveSize = true;
            result.width = e.width;
            result.height = e.height;
            badSize = e.text;
        } else if (e.kind == EncoderEvent::Failed && result.rejectWord.isEmpty()) {
            result.rejectWord = e.text;
        }
    }
    // Without any Duration line the default "--:--:--" stays, so non-empty output with no duration
    // is rejected.
    result.rejected = !result.rejectWord.isEmpty() || result.duration == QLatin1String("--:--:--")
                      || result.duration == QLatin1String("00:00:00");
    // A bad size throws only for a file that is otherwise accepted; a rejected file returns with
    // width and height 0.
    if (!result.rejected && !badSize.isEmpty())
        throw EConvertError(badSize);
    return result;
}
