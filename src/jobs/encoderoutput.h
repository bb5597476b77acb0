#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One thing the encoder's console text tells.
struct EncoderEvent
{
    enum Kind {
        Duration,    // text: the 8 characters after "Duration: " (fewer where the line ends)
        PictureSize, // width, height from "Resolution:"; text: a field that is no number (else empty)
        Progress,    // seconds: whole seconds from "time=" up to the blank before "bitrate"
        Done,        // the line holds "global"
        Failed,      // text: the failure word found
        Naming,      // text: the identity (FileIdentity) of the finished file the encoder is
                     // about to give the output's name, from a line "Naming: <identity>"
    };
    Kind kind = Done;
    QString text;
    int width = 0;
    int height = 0;
    int seconds = 0;

    bool operator==(const EncoderEvent &) const = default;
};

// Reads the encoder's console text as it arrives, in chunks of any size. A line ends at "\n"
// or "\r" (progress lines end in "\r"); a partial last line waits for the next chunk, so a word
// split between two reads is still found. Within a line, each reader looks where the program
// always has: "Duration:", "Resolution:", "time=" … "bitrate", "global" and the failure words,
// first occurrence, case as written. The file name quoted in an "Input #…"/"Output #…" line is
// the user's text, not the encoder's, and is not searched: a clip called "global.mp4" does not
// end its own conversion and "Unknown Artist.mp3" is not refused.
class EncoderOutput
{
public:
    // The probe and the conversion count different words as failure.
    enum Reader { Probe, Conversion };

    explicit EncoderOutput(Reader reader);

    // Events of the lines this chunk completes, in order; per line: duration, picture size,
    // progress, done, failed.
    QList<EncoderEvent> feed(const QString &chunk);
    // The same for raw UTF-8 bytes; a character split between two reads is joined again.
    QList<EncoderEvent> feedBytes(const QByteArray &bytes);
    // Reads what is left once the encoder has ended: a last line without a line end.
    QList<EncoderEvent> finish();

    static QStringList failureWords(Reader reader);

    // Why the encoder failed, in one line: the text after its "Error:" when it wrote one, else
    // the first line that held a failure word; empty while nothing failed.
    QString failureReason() const { return m_errorReason.isEmpty() ? m_failedLine : m_errorReason; }

private:
    void readLine(QString line, QList<EncoderEvent> &events);

    QStringList m_words;
    QString m_errorReason;
    QString m_failedLine;
    QString m_partial;
    // Bytes after the last line end, whole lines being decoded at once: a decoder that carries a
    // character cut between two reads over to the next can drop the byte that follows it.
    QByteArray m_partialBytes;
};

// What the probe run says about a file.
struct ProbeResult
{
    QString duration = QStringLiteral("--:--:--"); // first "Duration:"; "--:--:--" when none
    int width = 0;                                 // first "Resolution:"; 0 when none
    int height = 0;
    bool rejected = false;                         // no duration, "00:00:00", or a rejection word
    QString rejectWord;                            // the word that rejected it, if a word did
};

// Reads the whole output of a probe run. Output that is empty (the probe wrote nothing) is not
// a rejection: the file is added with an unknown duration and no picture size. A file that is
// not rejected but whose "Resolution:" fields are not whole numbers raises EConvertError.
ProbeResult ParseProbeOutput(const QString &all);
