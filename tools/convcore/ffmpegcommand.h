#pragma once

#include <QString>
#include <QStringList>

struct LegacyRequest;
struct MediaFacts;
struct OutputFormat;

// The modern ffmpeg argument list for one request. It needs no facts about the input: sizes are
// ffmpeg expressions and streams are picked by kind, so ffmpeg starts at once and describes the
// input itself, with no second process to pay for.
QStringList ffmpegArguments(const LegacyRequest &request, const OutputFormat &format,
                            const QString &inputUrl, const QString &outputUrl);

// The video filter chain: crop, then scale, then pad, keeping sizes even where the encoder
// needs it; the pixels stay square.
QString videoFilterChain(const LegacyRequest &request, bool keepEven);

// What the input makes impossible for this request, in plain words; empty when nothing does.
QString conflictWithInput(const LegacyRequest &request, const OutputFormat &format,
                          const MediaFacts &facts);
