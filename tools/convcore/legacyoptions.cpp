/*
 * Reads the old option dialect into a LegacyRequest. parseLegacyOptions takes the output path off
 * the end, then walks the remaining words, matching each against kValueOptions, taking a following
 * value when one is there, and checking and storing it field by field. The first bad word or value
 * ends the parse with an error message. Tables map codec words to ffmpeg encoder names, and small
 * readers check integers and bit rates. After the walk, rules for the whole command are checked:
 * -fit excludes -s and padding, and both input and output must be present.
 */
#include "legacyoptions.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Options that take a value; "-y" is the only flag.
const QStringList kValueOptions = {
    QStringLiteral("-i"),       QStringLiteral("-ss"),        QStringLiteral("-t"),
    QStringLiteral("-vcodec"),  QStringLiteral("-b"),         QStringLiteral("-r"),
    QStringLiteral("-acodec"),  QStringLiteral("-ac"),        QStringLiteral("-ar"),
    QStringLiteral("-ab"),      QStringLiteral("-qscale"),    QStringLiteral("-threads"),
    QStringLiteral("-s"),       QStringLiteral("-padtop"),    QStringLiteral("-padbottom"),
    QStringLiteral("-padleft"), QStringLiteral("-padright"),  QStringLiteral("-croptop"),
    QStringLiteral("-cropbottom"), QStringLiteral("-cropleft"), QStringLiteral("-cropright"),
    QStringLiteral("-aspect"),  QStringLiteral("-vol"),       QStringLiteral("-f"),
    QStringLiteral("-fit"),
};

// The upper bound for each side of -s and -fit and for each crop or pad amount.
constexpr int kMaxDimension = 8192;

// "-x" followed by a letter: an option word, never a value.
bool looksLikeOption(const QString &word)
{
    // A negative number such as "-5" counts as a value, not an option, because its second
    // character is a digit.
    return word.size() >= 2 && word[0] == QLatin1Char('-') && word[1].isLetter();
}

struct CodecWord
{
    const char *word;
    const char *encoder;
};

// Several words may name one encoder. The table is searched in order, ignoring case, and the first
// match wins.
const CodecWord kVideoCodecs[] = {
    {"h264", "libx264"}, {"libx264", "libx264"}, {"mpeg4", "mpeg4"},
    {"xvid", "libxvid"}, {"libxvid", "libxvid"}, {"wmv2", "wmv2"},
    {"hevc", "libx265"}, {"h265", "libx265"}, {"libx265", "libx265"},
    {"av1", "libsvtav1"}, {"libsvtav1", "libsvtav1"}, {"libaom-av1", "libaom-av1"},
};
const CodecWord kAudioCodecs[] = {
    {"libfaac", "aac"},  {"aac", "aac"},       {"wma", "wmav2"},
    {"wmav2", "wmav2"},  {"mp3", "libmp3lame"}, {"libmp3lame", "libmp3lame"},
    {"opus", "libopus"}, {"libopus", "libopus"},
};

template<size_t N>
QString encoderFor(const CodecWord (&table)[N], const QString &word)
{
    // A linear scan; an unknown word gives an empty string, which the caller turns into an error.
    for (const CodecWord &c : table)
        if (word.compare(QLatin1String(c.word), Qt::CaseInsensitive) == 0)
            return QLatin1String(c.encoder);
    return {};
}

// "768k", "768", "1.5M"; a bare unit ("k") carries no number and means "not given".
bool readBitRate(const QString &value, QString *out)
{
    // Checked before the pattern, which would refuse a unit with no digits.
    if (value.compare(QLatin1String("k"), Qt::CaseInsensitive) == 0) {
        out->clear();
        return true;
    }
    // One number with optional decimals and an optional k or M unit, stored with the unit
    // lowercased: "1.5M" is stored as "1.5m". Zero matches the pattern but is refused as not
    // positive.
    static const QRegularExpression re(QStringLiteral("^(\\d+(?:\\.\\d+)?)([kKmM]?)$"));
    const auto m = re.match(value);
    if (!m.hasMatch() || m.captured(1).toDouble() <= 0)
        return false;
    *out = m.captured(1) + m.captured(2).toLower();
    return true;
}

bool readInt(const QString &value, int min, int max, int *out)
{
    // At most nine digits, so toInt cannot overflow int; signs, spaces and an empty string are
    // refused.
    static const QRegularExpression re(QStringLiteral("^\\d{1,9}$"));
    if (!re.match(value).hasMatch())
        return false;
    const int v = value.toInt();
    if (v < min || v > max)
        return false;
    *out = v;
    return true;
}

int roundDownToEven(int v)
{
    // Used only on positive sizes: 641 becomes 640, and 640 stays 640.
    return v - v % 2;
}

} // namespace

std::optional<double> parseClock(const QString &text)
{
    // Optional hours and minutes, each followed by a colon, then seconds with an optional
    // fraction: "1:02:03.5" gives 3600 + 120 + 3.5 = 3723.5. Fields are not capped at 59, so "90"
    // and "0:90" both give 90; ".5" and "5." are accepted.
    static const QRegularExpression re(
        QStringLiteral("^(?:(?:(\\d+):)?(\\d+):)?(\\d+(?:\\.\\d*)?|\\.\\d+)$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const double h = m.captured(1).isEmpty() ? 0 : m.captured(1).toDouble();
    const double min = m.captured(2).isEmpty() ? 0 : m.captured(2).toDouble();
    const double s = m.captured(3).toDouble();
    const double total = h * 3600 + min * 60 + s;
    if (!std::isfinite(total))
        return std::nullopt;
    return total;
}

ParsedCommand parseLegacyOptions(const QStringList &args)
{
    ParsedCommand result;
    LegacyRequest &r = result.request;
    // Returns the partly filled result with error set; callers check ok() and ignore the request
    // then.
    auto fail = [&](const QString &why) {
        result.error = why;
        return result;
    };

    // The output path is the last word, unless that word is the value of -i just before it.
    qsizetype end = args.size();
    // Because of this check, "-i out.mp4" at the very end is read as the input, and the command
    // then fails for lacking an output.
    const bool lastIsInputValue = args.size() >= 2 && args[args.size() - 2] == QLatin1String("-i");
    // An empty last word, or one shaped like an option, leaves the output unset, and every word
    // then goes through the loop.
    if (!args.isEmpty() && !looksLikeOption(args.last()) && !lastIsInputValue && !args.last().isEmpty()) {
        r.output = args.last();
        end = args.size() - 1;
    }

    for (qsizetype i = 0; i < end; ++i) {
        const QString &word = args[i];
        if (word.isEmpty())
            continue; // a stray empty piece carries nothing
        if (word == QLatin1String("-y")) {
            r.overwrite = true;
            continue;
        }
        if (!kValueOptions.contains(word)) {
            if (looksLikeOption(word))
                return fail(QStringLiteral("unknown option %1").arg(word));
            return fail(QStringLiteral("unexpected argument before the output file: %1").arg(word));
        }
        // The input path is taken whatever it looks like; other values only when present.
        QString value;
        if (word == QLatin1String("-i")) {
            // Running off the end of the words is the only error here.
            if (i + 1 >= end)
                return fail(QStringLiteral("no input file was given after -i"));
            value = args[++i];
            r.input = value;
            continue;
        }
        // A following option word is not consumed, so it is read on the next pass and the current
        // option keeps its default.
        if (i + 1 < end && !looksLikeOption(args[i + 1]))
            value = args[++i];
        // A value made only of whitespace counts as missing.
        value = value.trimmed();
        if (value.isEmpty())
            continue; // missing value: keep the default

        if (word == QLatin1String("-ss") || word == QLatin1String("-t")) {
            // "--:--:--" is the program's text for an unknown length: convert to the end.
            if (word == QLatin1String("-t") && value.count(QLatin1Char('-')) + value.count(QLatin1Char(':')) == value.size())
                continue;
            const auto seconds = parseClock(value);
            if (!seconds)
                return fail(QStringLiteral("incorrect time value for %1: %2").arg(word, value));
            (word == QLatin1String("-ss") ? r.start : r.length) = *seconds;
        } else if (word == QLatin1String("-vcodec")) {
            r.videoCodecWord = value;
            // The word is kept as typed even where the encoder name differs, for example xvid
            // becomes libxvid.
            r.videoCodec = encoderFor(kVideoCodecs, value);
            if (r.videoCodec.isEmpty())
                return fail(QStringLiteral("unknown video codec %1 (known: h264, libx264, mpeg4, xvid, "
                                           "wmv2, hevc, libx265, av1, libsvtav1, libaom-av1)").arg(value));
        } else if (word == QLatin1String("-acodec")) {
            r.audioCodecWord = value;
            r.audioCodec = encoderFor(kAudioCodecs, value);
            if (r.audioCodec.isEmpty())
                return fail(QStringLiteral("unknown audio codec %1 (known: libfaac, aac, wma, wmav2, "
                                           "mp3, libmp3lame, opus, libopus)").arg(value));
        } else if (word == QLatin1String("-b") || word == QLatin1String("-ab")) {
            if (!readBitRate(value, word == QLatin1String("-b") ? &r.videoBitRate : &r.audioBitRate))
                return fail(QStringLiteral("incorrect bit rate for %1: %2").arg(word, value));
        } else if (word == QLatin1String("-r")) {
            static const QRegularExpression re(QStringLiteral("^\\d+(\\.\\d+)?(/\\d+)?$"));
            // "30000/1001" divides to about 29.97; the text itself is stored, not the number. A
            // zero denominator gives an infinite or undefined rate, which the range check refuses.
            const double rate = value.contains(QLatin1Char('/'))
                ? value.section(QLatin1Char('/'), 0, 0).toDouble() / value.section(QLatin1Char('/'), 1).toDouble()
                : value.toDouble();
            if (!re.match(value).hasMatch() || !(rate > 0 && rate <= 1000))
                return fail(QStringLiteral("incorrect frame rate: %1").arg(value));
            r.frameRate = value;
        } else if (word == QLatin1String("-ac")) {
            // Any other value must be a single whole count from 1 to 8.
            if (value == QLatin1String("2,6")) {
                r.channels = 2;
                r.surroundKept = true;
            } else if (!readInt(value, 1, 8, &r.channels))
                return fail(QStringLiteral("incorrect channel count: %1").arg(value));
        } else if (word == QLatin1String("-ar")) {
            if (!readInt(value, 1000, 384000, &r.sampleRate))
                return fail(QStringLiteral("incorrect sample rate: %1").arg(value));
        } else if (word == QLatin1String("-qscale")) {
            bool ok = false;
            // Fractions such as 2.5 are accepted, but only from 1 to 31.
            const double q = value.toDouble(&ok);
            if (!ok || q < 1 || q > 31)
                return fail(QStringLiteral("incorrect quality scale: %1").arg(value));
            r.qscale = q;
        } else if (word == QLatin1String("-threads")) {
            // 0 is allowed here; the default of -1 means the option was not given.
            if (!readInt(value, 0, 64, &r.threads))
                return fail(QStringLiteral("incorrect thread count: %1").arg(value));
        } else if (word == QLatin1String("-s")) {
            // Either '*' or 'x' separates width and height. Up to six digits each, so toInt cannot
            // overflow before the size limit is checked.
            static const QRegularExpression re(QStringLiteral("^(\\d{1,6})[*xX](\\d{1,6})$"));
            const auto m = re.match(value);
            if (!m.hasMatch())
                return fail(QStringLiteral("incorrect picture size: %1").arg(value));
            const int w = m.captured(1).toInt(), h = m.captured(2).toInt();
            if (w > kMaxDimension || h > kMaxDimension)
                return fail(QStringLiteral("picture size too large: %1").arg(value));
            // 0 is the program's "size unknown": keep the source size then.
            if (w > 0 && h > 0) {
                // Odd sizes are rounded down to even, never below 2: 641x481 becomes 640x480, and
                // 1x1 becomes 2x2.
                r.width = std::max(2, roundDownToEven(w));
                r.height = std::max(2, roundDownToEven(h));
            }
        } else if (word == QLatin1String("-fit")) {
            static const QRegularExpression re(QStringLiteral("^(\\d{1,5})[*xX](\\d{1,5})$"));
            const auto m = re.match(value);
            // The captures are read before the match is tested; a failed match gives 0 for both,
            // which the w < 2 test also refuses.
            const int w = m.captured(1).toInt(), h = m.captured(2).toInt();
            if (!m.hasMatch() || w < 2 || h < 2 || w > kMaxDimension || h > kMaxDimension)
                return fail(QStringLiteral("incorrect picture bound: %1").arg(value));
            // Stored as long and short sides, so 1080x1920 and 1920x1080 give the same bound.
            r.fitLong = std::max(w, h);
            r.fitShort = std::min(w, h);
        } else if (word.startsWith(QLatin1String("-pad")) || word.startsWith(QLatin1String("-crop"))) {
            int amount = 0;
            if (!readInt(value, 0, kMaxDimension, &amount))
                return fail(QStringLiteral("incorrect amount for %1: %2").arg(word, value));
            // The side is what follows "-pad" (4 characters) or "-crop" (5): "-cropleft" gives
            // "left". Only the eight listed pad and crop words reach here, so any side that is not
            // top, bottom or left is right.
            const QString side = word.mid(word.startsWith(QLatin1String("-pad")) ? 4 : 5);
            const bool pad = word.startsWith(QLatin1String("-pad"));
            int *slot = side == QLatin1String("top") ? (pad ? &r.padTop : &r.cropTop)
                : side == QLatin1String("bottom")    ? (pad ? &r.padBottom : &r.cropBottom)
                : side == QLatin1String("left")      ? (pad ? &r.padLeft : &r.cropLeft)
                                                     : (pad ? &r.padRight : &r.cropRight);
            *slot = amount;
        } else if (word == QLatin1String("-aspect")) {
            // Either a W:H ratio or a decimal number; it is stored as text.
            static const QRegularExpression re(QStringLiteral("^(\\d{1,5}:\\d{1,5}|\\d+(\\.\\d+)?)$"));
            if (!re.match(value).hasMatch())
                return fail(QStringLiteral("incorrect aspect ratio: %1").arg(value));
            r.aspect = value;
        } else if (word == QLatin1String("-vol")) {
            static const QRegularExpression re(QStringLiteral("^-?\\d{1,9}$"));
            // A negative value matches the pattern and is then refused by the range check, with
            // the same message.
            const int v = value.toInt();
            if (!re.match(value).hasMatch() || v < 0 || v > 400)
                return fail(QStringLiteral("incorrect volume %1: a percentage from 0 to 400 is expected").arg(value));
            r.volume = v;
        } else if (word == QLatin1String("-f")) {
            // Only lowercase letters, digits and underscores, from 1 to 32 characters.
            static const QRegularExpression re(QStringLiteral("^[a-z0-9_]{1,32}$"));
            if (!re.match(value).hasMatch())
                return fail(QStringLiteral("incorrect format name: %1").arg(value));
            r.format = value;
        }
    }

    // Checked after all options are read, so their order does not matter: -fit with -s or any pad
    // fails, while cropping is still allowed with -fit.
    if (r.fits() && (r.width || r.padTop || r.padBottom || r.padLeft || r.padRight))
        return fail(QStringLiteral("incorrect picture size: -fit is a bound for the picture and goes without -s and bars"));
    // Input is checked before output, so a command lacking both reports the missing input.
    if (r.input.isEmpty())
        return fail(QStringLiteral("no input file was given (-i)"));
    if (r.output.isEmpty())
        return fail(QStringLiteral("no output file was given"));
    return result;
}
