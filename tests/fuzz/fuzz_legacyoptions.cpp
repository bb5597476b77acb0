// SPDX-License-Identifier: GPL-3.0-or-later
// convcore's option dialect, on any words. A command line that reads gives an ffmpeg argument list
// in which the files are reached only through the URLs convcore hands over (each exactly once, in
// its place), no word of the user's becomes an option, a filter or a format of ffmpeg's own
// choosing, and no argument holds a line break or a zero character.

#include "fuzzsupport.h"

#include "ffmpegcommand.h"
#include "legacyoptions.h"
#include "outputfile.h"

#include <QRegularExpression>

#include <cmath>

namespace {

const QString InputUrl = QStringLiteral("file:/proc/self/fd/3");
const QString OutputUrl = QStringLiteral("file:/proc/self/fd/4");

// The muxers an output name can ask for, by its extension or by -f.
const QStringList KnownMuxers = {"mp4", "mov", "3gp", "3g2", "ipod", "avi", "asf", "matroska", "webm", "flv",
                                 "mpeg", "vob", "mpegts", "ogg", "mp3", "adts", "wav", "flac", "image2"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList words = InputWords(data, size);
    const ParsedCommand parsed = parseLegacyOptions(words);
    if (!parsed.ok())
        return 0;
    const LegacyRequest &r = parsed.request;
    FUZZ_CHECK(!r.input.isNull() && !r.output.isEmpty());
    FUZZ_CHECK(words.contains(r.input) && words.last() == r.output);
    FUZZ_CHECK(!r.start || (std::isfinite(*r.start) && *r.start >= 0));
    FUZZ_CHECK(!r.length || (std::isfinite(*r.length) && *r.length >= 0));
    FUZZ_CHECK(r.volume >= 0 && r.volume <= 400);

    QString error;
    const std::optional<OutputFormat> format = OutputFormat::forPath(r.output, r.format, &error);
    if (!format)
        return 0;
    FUZZ_CHECK(KnownMuxers.contains(format->muxer));
    const QStringList args = ffmpegArguments(r, *format, chooseEncoding(r, *format, nullptr), InputUrl,
                                                 QStringLiteral("mov,mp4,m4a,3gp,3g2,mj2"), OutputUrl);

    FUZZ_CHECK(args.count(InputUrl) == 1 && args.count(OutputUrl) == 1);
    const qsizetype input = args.indexOf(InputUrl);
    FUZZ_CHECK(input > 0 && args.at(input - 1) == QStringLiteral("-i") && args.count(QStringLiteral("-i")) == 1);
    FUZZ_CHECK(args.last() == OutputUrl && args.at(args.size() - 3) == QStringLiteral("-f"));
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        FUZZ_CHECK(!a.isEmpty() && !a.contains(QLatin1Char('\n')) && !a.contains(QLatin1Char('\r'))
                   && !a.contains(QChar(0)));
        // A value never reads as an option: the words of the list that start with "-" are ours.
        // ("-1", a number, is a value like any other.)
        if (i > 0 && a.startsWith(QLatin1Char('-')) && a.size() > 1 && a.at(1).isLetter())
            FUZZ_CHECK(!args.at(i - 1).startsWith(QLatin1Char('-')) || args.at(i - 1).size() < 2
                       || !args.at(i - 1).at(1).isLetter() || args.at(i - 1) == QStringLiteral("-nostdin")
                       || args.at(i - 1) == QStringLiteral("-hide_banner") || args.at(i - 1) == QStringLiteral("-nostats")
                       || args.at(i - 1) == QStringLiteral("-y"));
        // Filters are one plain chain of the program's own filters and numbers: no second input
        // ("[..]" links, ";" chains), no source that reads a file, no text of the user's.
        if (i > 0 && (args.at(i - 1) == QStringLiteral("-vf") || args.at(i - 1) == QStringLiteral("-af"))) {
            static const QRegularExpression plain(QStringLiteral("^[a-z0-9_=:,.()*/+'-]+$"));
            FUZZ_CHECK(plain.match(a).hasMatch() && !a.contains(QStringLiteral("movie")));
        }
    }
    return 0;
}
