#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include "mediafacts.h"

// convcore's console output is read by the program, so every line is ours, in a fixed form,
// UTF-8, written with one write() as soon as it is known. ffmpeg's own text never passes.
namespace Protocol {

void say(const QString &line);       // standard output
void fail(const QString &reason);    // "Error: <reason>" on standard error
// While set, say() and fail() append their lines here instead, in the order written: a probe
// worker hands each file's lines back as one answer. nullptr writes to the console again.
void captureInto(QByteArray *sink);
// The sink set by captureInto(), nullptr when none.
QByteArray *capture();

// A file's name as it may appear in a success line: its last part, or a neutral stand-in when
// it holds a word the reader acts on ("Error", "global", "time=", ...) or a control character.
QString shownName(const QString &path);
// A path for an error line: in quotes, control characters shown as "?".
QString quotedPath(const QString &path);
// A word from the input (a codec or format name, a language) as a line may show it: letters,
// digits and a few signs, at most 40, and "?" for one that holds a word the reader acts on.
QString plainWord(const QString &word);
// True when text holds a word that the program reads as an event or a failure.
bool carriesReaderWords(const QString &text);

// "hh:mm:ss.xx", rounded to hundredths as ffmpeg does.
QString clockText(double seconds);

// "Input #0, <format>, from '<name>':", "  Duration: ...", "  Resolution: WWWWxHHHH" (pictures
// only, each number right-aligned in 4 characters), then one line per stream.
QStringList inputLines(const MediaFacts &facts, const QString &path);

} // namespace Protocol

// Turns ffmpeg's "-progress" feed (key=value lines, a block ending in "progress=...") into
// "frame=  120 fps= 60 time=4.80 bitrate= 512.3kbits/s" lines, one per block.
class ProgressFeed
{
public:
    ProgressFeed() { m_clock.start(); }
    QStringList feed(QByteArrayView bytes);
    // How far the output has got, in seconds of output time.
    double outputSeconds() const { return m_outTimeUs / 1e6; }

private:
    QElapsedTimer m_clock; // ffmpeg reports no speed in its first second; we measure our own
    QByteArray m_pending;
    QString m_frame, m_fps, m_bitrate;
    qint64 m_outTimeUs = 0;
};

// Reads ffmpeg's log (run with "-loglevel level+info"): the description of its input, its
// error lines for the reason of a failure, and its final size summary for the success line.
class FfmpegLog
{
public:
    void feed(QByteArrayView bytes);
    void finish(); // takes a last line without its line end

    // "video:12kB audio:3kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: 1.2%"
    // rebuilt from ffmpeg's numbers; empty when ffmpeg gave none.
    QString summary() const { return m_summary; }
    bool wroteNothing() const { return m_emptyOutput; }
    const InputDumpReader &input() const { return m_input; }
    // The failure in plain words, from the most telling error line.
    QString failureReason() const;
    // How many faults ffmpeg reported and went past (damaged frames or packets it skipped).
    int faultsReported() const { return m_faults; }
    // ffmpeg refused to read the input with any of the demuxers it was allowed.
    bool formatRefused() const { return m_formatRefused; }

private:
    void takeLine(const QString &line);
    InputDumpReader m_input;
    QByteArray m_pending;
    QStringList m_errors;
    QString m_summary;
    bool m_emptyOutput = false;
    int m_faults = 0;
    bool m_lastWasFault = false;
    bool m_formatRefused = false;
};
