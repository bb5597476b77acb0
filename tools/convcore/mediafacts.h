#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What is known about an input file (from the probe or ffmpeg's description of it), reduced to what convcore prints and checks.
struct MediaFacts
{
    struct Stream
    {
        int index = 0;
        QString type;        // "video", "audio", "subtitle", "data", "attachment"
        QString codec;
        int width = 0, height = 0;             // as displayed: a quarter turn, then the pixel shape
        int storedWidth = 0, storedHeight = 0; // as coded
        int sarNum = 1, sarDen = 1;            // the shape of a coded pixel; 1:1 when not stated
        bool quarterTurn = false;              // shown a quarter turn from how it is stored
        double fps = 0;
        int sampleRate = 0;
        int channels = 0;
        bool coverPicture = false;
        QString fieldOrder;     // "progressive", "tt", "bb", "tb", "bt"; empty when not stated
        QString colorPrimaries; // as ffprobe names them: "bt709", "bt2020", ...; empty when not stated
        QString colorTransfer;  // "bt709", "arib-std-b67", "smpte2084", ...
        QString colorSpace;     // the matrix: "bt709", "bt2020nc", "smpte170m", ...
        QString colorRange;     // "tv" or "pc"
        QString pixelFormat;    // "yuv420p", "yuv420p10le", ...
    };

    QString formatName;
    std::optional<double> duration;
    bool durationGuessed = false; // worked out from the bit rate: no more than a rough guess
    double start = 0;
    std::optional<qint64> bitRate;
    QList<Stream> streams;

    // The first picture stream that is not a cover picture; nullptr when there is none.
    const Stream *video() const;
    const Stream *audio() const;
};

// Sets the displayed size of a picture stream from its stored size, its pixel shape and
// whether it is shown turned a quarter. A turn comes first (the pixel shape turns with the
// picture, as ffmpeg's own turning does), then the width takes the pixel shape, rounded to even;
// the height is kept. Square pixels leave the size exactly as stored.
void setDisplayedSize(MediaFacts::Stream &s);

// Reads ffmpeg's own description of its input from its log ("-loglevel level+info"), line by
// line, so a conversion needs no separate ffprobe run (which costs as much to start as ffmpeg).
class InputDumpReader
{
public:
    void take(const QString &line);
    bool complete() const { return m_state == Done; }
    bool found() const { return m_durationSeen; }
    const MediaFacts &facts() const { return m_facts; }

private:
    enum State { Before, Inside, Done };
    State m_state = Before;
    bool m_durationSeen = false;
    MediaFacts m_facts;
};

// What is wrong with an input, from ffprobe's or ffmpeg's complaint; empty when the text names
// no problem with reading it.
QString inputReadingProblem(const QString &errorText);
