#include "jobs/encodercommand.h"

#include "base/clocktext.h"
#include "base/rounding.h"
#include "jobs/picturebound.h"
#include "profiles/profilestore.h"

#include <QFileInfo>
#include <QThread>

EOutputNameError::EOutputNameError(const QString &path)
    : std::runtime_error(QStringLiteral("No free name for the output file \"%1\"").arg(path).toStdString()),
      m_message(QStringLiteral("No free name for the output file \"%1\"").arg(path))
{
}

namespace {

const QString kKbps = QStringLiteral("kbps");

// A path as one argument. A relative one gets "./" in front so that a name beginning with "-"
// or holding "proto:" is still read as a file.
QString PathArgument(const QString &path)
{
    if (path.isEmpty() || QFileInfo(path).isAbsolute())
        return path;
    return QStringLiteral("./") + path;
}

// Anything at the path counts as taken, a folder or a dangling link too: the encoder must
// never write through it.
bool NameTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A bound ("≤1920*1080"): the encoder fits the picture within it, so it is sent as it is,
// with the shape the zoom choice gives the picture; "Keep Original" keeps the source's.
void AddBound(ToolCommand &cmd, const TStartRecord &job, const PictureBound &bound)
{
    const QString size = QStringLiteral("%1*%2").arg(bound.width).arg(bound.height);
    cmd.add(QStringLiteral("  -fit ") + size, {QStringLiteral("-fit"), size});
    const QString shape = BoundShape(bound, job);
    if (!shape.isEmpty())
        cmd.add(QStringLiteral("  -aspect ") + shape, {QStringLiteral("-aspect"), shape});
}

// The video bit rate sent. "Custom iPhone Video" writes the size the user chose or the
// source's own at bit rates set for a phone's 720x480; a larger picture gets them raised so it
// looks as good (see WrittenBitRate).
QString BitRateSent(const TStartRecord &job)
{
    const QString asked = NumberBeforeUnit(job.VideoBitRate, kKbps);
    if (job.ProfileName.text().compare(FactoryProfileNames().at(4), Qt::CaseInsensitive) != 0)
        return asked;
    int kbps = 0;
    QString size = job.VideoSize.text();
    qsizetype cut = size.indexOf(QLatin1Char('*'));
    if (cut < 0)
        cut = size.indexOf(QLatin1Char('x'));
    int w = job.SourceWidth, h = job.SourceHeight;
    if (cut >= 0 && (!TryStrToInt(size.left(cut), w) || !TryStrToInt(size.mid(cut + 1), h)))
        return asked;
    if (!TryStrToInt(asked, kbps))
        return asked;
    return QString::number(WrittenBitRate(kbps, w, h));
}

// The size and padding group. W and H leave it as the picture size that was sent, for -aspect.
void AddSizeGroup(ToolCommand &cmd, TStartRecord &job, QString &W, QString &H)
{
    if (const auto bound = ParseBound(job.VideoSize)) {
        AddBound(cmd, job, *bound);
        return;
    }
    QString size = job.VideoSize.text();
    qsizetype cut = size.indexOf(QLatin1Char('*'));
    if (cut < 0)
        cut = size.indexOf(QLatin1Char('x'));
    if (cut >= 0) {
        W = size.left(cut);
        H = size.mid(cut + 1);
    } else {
        W = QString::number(job.SourceWidth);
        H = QString::number(job.SourceHeight);
        job.VideoSize = W + QLatin1Char('x') + H;
        size = job.VideoSize.text();
    }

    int w = 0, h = 0;
    if (!TryStrToInt(W, w) || !TryStrToInt(H, h))
        return; // no size rather than a broken one: the encoder keeps the source's

    qint64 a = 0, b = 0;
    switch (job.ZoomMode) {
    case ZoomFullScreen:
        if (size.contains(QLatin1Char('*')))
            cmd.add(QStringLiteral("  -s ") + size, {QStringLiteral("-s"), size});
        return;
    case ZoomKeepOriginal: a = job.SourceWidth; b = job.SourceHeight; break;
    case Zoom16to9: a = 16; b = 9; break;
    case Zoom4to3: a = 4; b = 3; break;
    default: return;
    }
    // Without a picture on either side there is no ratio to keep: the encoder keeps the source's.
    if (w <= 0 || h <= 0 || a <= 0 || b <= 0)
        return;

    const auto addPads = [&cmd](const QString &first, const QString &second, qint64 before, qint64 after) {
        const QString b = QString::number(before), a = QString::number(after);
        cmd.add(QStringLiteral("  -%1 %2  -%3 %4").arg(first, b, second, a),
                {QLatin1Char('-') + first, b, QLatin1Char('-') + second, a});
    };
    // Bars meant to be even on both sides. An odd one would do for the frame, but encoders once
    // refused odd pads; growing both to the next even number made the frame two pixels larger
    // than the profile's (480x322 for 480x320). The bars become the even pair around it instead
    // (24 and 26 for 25 and 25), so the frame keeps the size asked for.
    const auto addEvenPads = [&addPads](const QString &first, const QString &second, qint64 total, qint64 pad) {
        if (pad % 2)
            addPads(first, second, pad - 1, total - (pad - 1));
        else
            addPads(first, second, pad, pad);
    };
    if (w * b < h * a) { // narrower than the reference: bars above and below
        qint64 nh = DivideRoundHalfEven(w * b, a);
        nh += nh % 2;
        const qint64 pad = qMax<qint64>(0, (h - nh) / 2);
        if (job.ZoomMode == ZoomKeepOriginal)
            addEvenPads(QStringLiteral("padtop"), QStringLiteral("padbottom"), h - nh, pad);
        else
            addPads(QStringLiteral("padtop"), QStringLiteral("padbottom"), pad, pad);
        H = QString::number(nh);
    } else if (w * b > h * a) { // wider: bars left and right
        qint64 nw = DivideRoundHalfEven(h * a, b);
        nw += nw % 2;
        const qint64 pad = qMax<qint64>(0, (w - nw) / 2);
        addEvenPads(QStringLiteral("padleft"), QStringLiteral("padright"), w - nw, pad);
        W = QString::number(nw);
    }
    const QString sent = W + QLatin1Char('*') + H;
    cmd.add(QStringLiteral("  -s ") + sent, {QStringLiteral("-s"), sent});
}

// Renames the output while a file of that name exists: "-1" before the extension, the folder
// left as it is. A name that would pass 255 characters loses characters at the end of its stem,
// never of its folder or extension; when even an empty stem does not fit, EOutputNameError.
void AvoidNameClash(TStartRecord &job, const DestinationRenamer &renameDestination,
                    const std::function<bool(const QString &path)> &reserved)
{
    const auto taken = [&](const QString &path) { return NameTaken(path) || (reserved && reserved(path)); };
    if (!taken(job.OutputFile))
        return;
    const QString path = job.OutputFile.text();
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const QString folder = path.left(nameStart);
    const QString name = path.mid(nameStart);

    // The stem ends at the job's extension (its first occurrence in the name; what follows it is
    // dropped), or else at the name's own last dot, or else at the end of the name.
    const QString &ext = job.OutputExt.text();
    qsizetype stemEnd = ext.isEmpty() ? -1 : name.indexOf(ext);
    QString tail = ext;
    if (stemEnd < 0) {
        stemEnd = name.lastIndexOf(QLatin1Char('.'));
        if (stemEnd <= 0)
            stemEnd = name.size();
        tail = name.mid(stemEnd);
    }
    const QString stem = name.left(stemEnd);

    QString marks;
    do {
        marks += QStringLiteral("-1");
        const int room = BoundedText<255>::MaxChars - TextLength(folder) - TextLength(marks) - TextLength(tail);
        if (room < 0)
            throw EOutputNameError(path);
        job.OutputFile = folder + CutText(stem, room) + marks + tail;
        if (renameDestination)
            renameDestination(job.OutputFile.text().mid(nameStart));
        QThread::msleep(10);
    } while (taken(job.OutputFile));
}

} // namespace

ToolCommand BuildEncoderCommand(TStartRecord &job, const QString &accessWord,
                                const DestinationRenamer &renameDestination,
                                const std::function<bool(const QString &path)> &reserved)
{
    const auto option = [](const char *word) { return QString::fromLatin1(word); };
    ToolCommand cmd(QStringLiteral("convcore"), accessWord);
    // No "-y", in the text either (a command copied from the log must not overwrite): the output
    // name is free when the job starts (a clash is renamed first), and a file that turns up there
    // meanwhile is not ours to replace. The encoder then fails the job and leaves that file as it is.
    cmd.add(QStringLiteral(" -i "), {option("-i")});
    cmd.add(QLatin1Char('"') + job.SourceFile + QLatin1Char('"'), {PathArgument(job.SourceFile)});
    cmd.add(QStringLiteral("  -ss  ") + job.StartTime, {option("-ss"), job.StartTime});
    const QString length = job.ClipLength.left(8);
    cmd.add(QStringLiteral("  -t  ") + length, {option("-t"), length});

    const QString &vcodec = job.VideoCodec.text();
    if (vcodec == QLatin1String("h264"))
        cmd.add(QStringLiteral(" -vcodec libx264"), {option("-vcodec"), option("libx264")});
    else
        cmd.add(QStringLiteral("  -vcodec  ") + vcodec, {option("-vcodec"), vcodec});

    if (job.VideoBitRate.text().contains(kKbps)) {
        const QString rate = BitRateSent(job) + QLatin1Char('k');
        cmd.add(QStringLiteral("  -b ") + rate, {option("-b"), rate});
    }
    if (job.FrameRate.text() != QLatin1String("Auto"))
        cmd.add(QStringLiteral("  -r  ") + job.FrameRate.text(), {option("-r"), job.FrameRate});

    if (job.AudioCodec.text() == QLatin1String("wma"))
        cmd.add(QStringLiteral(" -acodec  wmav2"), {option("-acodec"), option("wmav2")});
    else
        cmd.add(QStringLiteral("  -acodec  ") + job.AudioCodec.text(), {option("-acodec"), job.AudioCodec});

    const QString channels = ChannelsSent(job.Channels);
    cmd.add(QStringLiteral("  -ac  ") + channels, {option("-ac"), channels});
    const QString sampleRate = NumberBeforeUnit(job.SampleRate, QStringLiteral("Hz"));
    if (!sampleRate.isEmpty())
        cmd.add(QStringLiteral("  -ar  ") + sampleRate, {option("-ar"), sampleRate});
    if (job.AudioBitRate.text().contains(kKbps)) {
        const QString rate = NumberBeforeUnit(job.AudioBitRate, kKbps) + QLatin1Char('k');
        cmd.add(QStringLiteral(" -ab ") + rate + QStringLiteral("  -qscale 6"),
                {option("-ab"), rate, option("-qscale"), option("6")});
    }
    if (vcodec != QLatin1String("wmv2"))
        cmd.add(QStringLiteral(" -threads 3"), {option("-threads"), option("3")});

    QString W, H;
    AddSizeGroup(cmd, job, W, H);
    // An aspect of a size that is no number, or has no area, would only make the encoder fail.
    int w = 0, h = 0;
    if (vcodec == QLatin1String("xvid") && TryStrToInt(W, w) && TryStrToInt(H, h) && w > 0 && h > 0) {
        const QString aspect = W + QLatin1Char(':') + H;
        cmd.add(QStringLiteral("  -aspect  ") + aspect, {option("-aspect"), aspect});
    }

    const std::pair<const char *, const BoundedText<5> *> crops[] = {
        {"-croptop", &job.CropTop}, {"-cropleft", &job.CropLeft},
        {"-cropright", &job.CropRight}, {"-cropbottom", &job.CropBottom}};
    for (const auto &[word, value] : crops) {
        if (!value->isEmpty())
            cmd.add(QStringLiteral("  %1  %2").arg(option(word), value->text()), {option(word), value->text()});
    }
    const QString volume = QString::number(job.Volume);
    cmd.add(QStringLiteral("   -vol  ") + volume, {option("-vol"), volume});

    AvoidNameClash(job, renameDestination, reserved);
    cmd.add(QStringLiteral("   \"") + job.OutputFile.text() + QLatin1Char('"'), {PathArgument(job.OutputFile)});
    return cmd;
}
