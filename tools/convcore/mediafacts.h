#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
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
        bool defaultTrack = false;  // marked to be shown (or heard) when nothing else is chosen
        bool forced = false;        // marked to be shown always (subtitles for foreign speech)
        QString language;           // "eng", "fra", ...; empty when not stated
        QString creationTime;       // the track's own recording date, as the file states it
        QString fieldOrder;     // "progressive", "tt", "bb", "tb", "bt"; empty when not stated
        QString colorPrimaries; // as libavutil names them: "bt709", "bt2020", ...; empty when not stated
        QString colorTransfer;  // "bt709", "arib-std-b67", "smpte2084", ...
        QString colorSpace;     // the matrix: "bt709", "bt2020nc", "smpte170m", ...
        QString colorRange;     // "tv" or "pc"
        QString pixelFormat;    // "yuv420p", "yuv420p10le", ...
        // HDR10's mastering display and light level as x265 takes them
        // ("G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,50)", "1000,400");
        // empty when the file states none.
        QString masteringDisplay;
        QString contentLight;
    };

    QString formatName;
    std::optional<double> duration;
    bool durationGuessed = false; // worked out from the bit rate: no more than a rough guess
    double start = 0;
    std::optional<qint64> bitRate;
    QList<Stream> streams;
    // What the device and the user wrote about the recording (see isRecordingTag), as stated.
    QMap<QString, QString> tags;

    // The first picture stream that is not a cover picture; nullptr when there is none.
    const Stream *video() const;
    const Stream *audio() const;

    // Tags read from ffmpeg's log lose what its description cannot show (long lines, some
    // control characters); where this description's tag is that shortened form of the probe's,
    // the probe's exact text is taken. So are HDR10's mastering display and light level, which
    // only the probe reads.
    void takeExactTagsFrom(const MediaFacts &probed);
};

// Whether a tag of the file says something about the recording that a conversion leaves true:
// when and where it was made, by which device, and a title or comment the user gave it. Fields
// the conversion makes false (encoder, duration, bit rates, sizes, rotation, handler names,
// brands) are none of these.
bool isRecordingTag(const QString &key);

// How ffmpeg's description of its input shows a tag's text, as InputDumpReader reads it back.
QString dumpedTagText(const QString &text);

// Whether a rotation in degrees turns the picture a quarter (90 or 270, give or take a degree).
bool isQuarterTurn(double degrees);

// Sets the displayed size of a picture stream from its stored size, its pixel shape and
// whether it is shown turned a quarter. A turn comes first (the pixel shape turns with the
// picture, as ffmpeg's own turning does), then the width takes the pixel shape, rounded to even;
// the height is kept. Square pixels leave the size exactly as stored.
void setDisplayedSize(MediaFacts::Stream &s);

// Reads ffmpeg's own description of its input from its log ("-loglevel level+info"), line by
// line, so a conversion learns what its input is without a second reading of it.
class InputDumpReader
{
public:
    void take(const QString &line);
    bool complete() const { return m_state == Done; }
    bool found() const { return m_durationSeen; }
    const MediaFacts &facts() const { return m_facts; }

private:
    enum State { Before, Inside, Done };
    // The metadata block being read: the file's, the last stream's, or one that is not kept.
    enum Block { NoBlock, FileBlock, StreamBlock, OtherBlock };
    bool takeMetadataLine(const QString &line);
    State m_state = Before;
    Block m_block = NoBlock;
    int m_blockIndent = 0;
    QString m_lastKey;
    bool m_lastHeaderWasStream = false;
    bool m_durationSeen = false;
    MediaFacts m_facts;
};

// What is wrong with an input, from the libraries' or ffmpeg's complaint; empty when the text
// names no problem with reading it.
QString inputReadingProblem(const QString &errorText);
