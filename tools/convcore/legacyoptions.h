#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// One convcore command line in the old option dialect the program speaks, read and checked.
// A value that is missing (the next word is an option, or the value is an empty string) means
// "the encoder's choice", never "take the next option as the value".
struct LegacyRequest
{
    QString input;
    QString output;
    bool overwrite = false;              // -y

    std::optional<double> start;         // -ss, seconds
    std::optional<double> length;        // -t, seconds; unset for "to the end"

    QString videoCodec;                  // ffmpeg encoder name, empty for the container's default
    QString audioCodec;
    QString videoCodecWord;              // as given, for messages
    QString audioCodecWord;
    QString videoBitRate;                // "768k", empty for the encoder's choice
    QString audioBitRate;
    QString frameRate;                   // "25", "29.97"
    int channels = 0;                    // 0: keep
    bool surroundKept = false;           // -ac 2,6: stereo, but six channels (5.1) stay six
    int sampleRate = 0;                  // 0: keep
    std::optional<double> qscale;
    int threads = -1;

    int width = 0, height = 0;           // -s, 0: keep the (cropped) source size
    // -fit: a bound, not a frame. The picture fits within it either way round, keeps its shape
    // (or the one -aspect gives it), gets no bars and is never made larger than the source.
    int fitLong = 0, fitShort = 0;
    int padTop = 0, padBottom = 0, padLeft = 0, padRight = 0;
    int cropTop = 0, cropBottom = 0, cropLeft = 0, cropRight = 0;
    QString aspect;                      // "16:9", "1.7778"; with -fit, the picture's shape
    int volume = 100;                    // percent
    QString format;                      // -f; "image2" asks for a single picture

    bool hasCrop() const { return cropTop || cropBottom || cropLeft || cropRight; }
    bool fits() const { return fitLong > 0; }
};

struct ParsedCommand
{
    LegacyRequest request;
    QString error;     // set when the command line cannot be used
    bool ok() const { return error.isEmpty(); }
};

// args: everything after the access word.
ParsedCommand parseLegacyOptions(const QStringList &args);

// "hh:mm:ss", "hh:mm:ss.xx", "mm:ss" or plain seconds; nullopt when it is none of these.
std::optional<double> parseClock(const QString &text);
