#pragma once

#include "phonelimits.h"

#include <QString>
#include <QStringList>

#include <optional>

struct LegacyRequest;
struct MediaFacts;
struct OutputFormat;

// What a video output's colour is, as ffmpeg names it: primaries, transfer, matrix, range.
struct ColourTags
{
    QString primaries = QStringLiteral("bt709");
    QString transfer = QStringLiteral("bt709");
    QString matrix = QStringLiteral("bt709");
    QString range = QStringLiteral("tv");
    bool operator==(const ColourTags &) const = default;
};

// How the source's pictures are made fit for an ordinary screen before they are sized.
struct PictureRepair
{
    QString deinterlace; // the deinterlacing filter; progressive frames pass it untouched
    QString toneMap;     // the filters taking HDR to SDR; empty for an SDR source
    bool zimgScales = false; // sized by zimg (planar YUV that stays YUV); otherwise ffmpeg's scaler
    bool fields = false;     // the source says its pictures hold fields
    bool operator==(const PictureRepair &) const = default;
};

// What the recording says about itself that the output keeps: the tags that stay true (see
// isRecordingTag), each track's language and date, and the subtitle track kept.
struct KeptRecording
{
    QStringList metadata;   // ffmpeg's -metadata options with their values
    bool deviceKeys = false; // tags that only QuickTime's key list can hold in an MP4-family file
    int subtitle = -1;      // the input stream kept as the output's subtitle track; -1: none
    QString subtitleCodec;
    QString subtitleDisposition;
    bool operator==(const KeptRecording &) const = default;
};

// What the input decides about a conversion: how much of it to convert, which profile and
// level the video keeps to, how its pictures are repaired and tagged, whether mono becomes two
// channels at its own level, and what of the recording's description is kept.
struct EncodeChoices
{
    std::optional<double> length; // -t; unset: to the end
    FittedSize fitted;            // the picture a bound (-fit) gives; 0x0 without one
    QString frameRate;            // a rate the output keeps to where none was asked; empty: the source's
    int channels = 0;             // the channels written where the request leaves a choice; 0: as asked
    bool hdrKept = false;         // HDR written as HDR (HEVC): 10-bit, its own transfer
    QString x265Params;           // what x265 is told beyond ffmpeg's options
    ProfileLevel video;
    PictureRepair repair;
    ColourTags colour;
    bool monoToStereo = false;
    KeptRecording kept;
    bool operator==(const EncodeChoices &) const = default;
};

// The repair a source's pictures need, from what ffmpeg says of its video stream. Without
// that description the pictures are deinterlaced where their frames say they hold fields.
PictureRepair pictureRepair(const MediaFacts &facts);

// The colour of the pixels written: the source's own tags, BT.709 after a tone map, and for a
// source that states none the usual convention by its size (BT.601 for standard definition,
// BT.709 for HD).
ColourTags colourWritten(const MediaFacts &facts, const PictureRepair &repair);

// facts is nullptr before ffmpeg has described the input. The choices then take what is most
// common (a length that reaches the last whole second, and with no size asked a picture of
// 1920x1080 at 30 frames a second); a run whose input turns out otherwise starts over with the
// choices its facts give. A length that reaches the input's last whole second goes on to its
// real end: lengths are whole seconds, and the fraction after them belongs to the clip.
EncodeChoices chooseEncoding(const LegacyRequest &request, const OutputFormat &format, const MediaFacts *facts);

// The ffmpeg encoder that writes the video; empty for the container's default.
QString videoEncoder(const LegacyRequest &request, const OutputFormat &format);

// The request as the input decides it: a bound becomes the size fitted to the picture, and the
// frame rate and channels the choices settled are asked for.
LegacyRequest decidedRequest(const LegacyRequest &request, const EncodeChoices &choices);

// The modern ffmpeg argument list for one request. Sizes are ffmpeg expressions and streams are
// picked by kind, so ffmpeg starts at once and describes the input itself, with no second
// process to pay for.
// inputFormats: the demuxers ffmpeg may read the input with (ffmpeg's -format_whitelist).
QStringList ffmpegArguments(const LegacyRequest &request, const OutputFormat &format, const EncodeChoices &choices,
                            const QString &inputUrl, const QString &inputFormats, const QString &outputUrl);

// The video filter chain: crop, then scale, then pad, keeping sizes even where the encoder
// needs it. Crop amounts count displayed pixels, and the output has square pixels whatever the
// shape of the input's.
QString videoFilterChain(const LegacyRequest &request, bool keepEven, const PictureRepair &repair = {});

// Lines for the log about what the output leaves out of the input: subtitle tracks it cannot
// carry (each named), and a cover picture.
QStringList leftOutNotes(const OutputFormat &format, const MediaFacts &facts, const EncodeChoices &choices);

// What the input makes impossible for this request, in plain words; empty when nothing does.
// That includes a video no iPhone can play written into an MP4-family file.
QString conflictWithInput(const LegacyRequest &request, const OutputFormat &format, const MediaFacts &facts);
