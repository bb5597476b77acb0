/*
 * Turns a file chosen for the job list into a job row, or into a rejection with a reason.
 * ProbeCommand runs the encoder on the file with a 0.001-second output into a scratch file from
 * ProbeScratchFile. AddProbedFile then parses that output, rejects hung or unreadable files, and
 * picks a free output name fitted to a checked destination folder. Finally it fills a TStartRecord
 * from the probe's length and size and the chosen profile's settings.
 */
#include "jobs/addfile.h"

#include "base/paths.h"
#include "base/toolsettings.h"
#include "jobs/encoderoutput.h"
#include "jobs/rename.h"
#include "platform/privatefolder.h"
#include "platform/toolprocess.h"
#include "profiles/profilestore.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>

QString JoinFolder(const QString &folder, const QString &name)
{
    // Exactly one slash joins the parts: "/a/" or "/a" with "b" both give "/a/b".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

static QString withExtension(const QString &name, const QString &ext)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last dot counts: "clip.avi" with ".mp4" gives "clip.mp4", and a name with no dot
    // simply gets ".mp4" added.
    return (dot < 0 ? name : name.left(dot)) + ext;
}

QString CheckDestinationFolder(const QString &text, const QString &homeDir, const QString &userDataDir)
{
    // A folder that exists is used as given; an empty text never counts as one.
    if (!text.isEmpty() && QFileInfo(text).isDir())
        return text;
    // Only this one folder under the home folder is created when missing. Any other missing path,
    // or a failed mkdir, falls back to the user data folder.
    if (QDir::cleanPath(text) == QDir::cleanPath(homeDir) + QStringLiteral("/VANTREL")) {
        QDir().mkdir(text);
        if (QFileInfo(text).isDir())
            return text;
    }
    return userDataDir;
}

QString FileSizeText(qint64 bytes, const QLocale &locale)
{
    const qint64 mb = qRound64(double(bytes) / 1048576.0);
    // For example, 1,600,000 bytes round to 2 and give "2 MB". Under half a MB, the result is "
    // MB" with no number.
    return (mb == 0 ? QString() : locale.toString(mb)) + QStringLiteral(" MB");
}

ToolCommand ProbeCommand(const QString &accessWord, const QString &source, const QString &scratchOutput)
{
    ToolCommand cmd(QStringLiteral("convcore"), accessWord);
    cmd.add(QStringLiteral(" -y -i "), {QStringLiteral("-y"), QStringLiteral("-i")});
    // Source and scratch output are quoted in the text piece and bare in the argument list.
    cmd.add(QLatin1Char('"') + source + QLatin1Char('"'), {source});
    cmd.add(QStringLiteral(" -t 0.001  "), {QStringLiteral("-t"), QStringLiteral("0.001")});
    cmd.add(QLatin1Char('"') + scratchOutput + QLatin1Char('"'), {scratchOutput});
    return cmd;
}

QString ProbeScratchFile(int slot)
{
    QString dir = PrivateRuntimeFolder().path;
    if (dir.isEmpty()) {
        // No folder of the account's own: one made for this run alone, under a name no one can guess.
        static QTemporaryDir own;
        dir = own.path();
    }
    // Slot 0 gives "clipwright-inadd.wmv" and slot 2 gives "clipwright-inadd-2.wmv", so each slot
    // writes its own file.
    const QString suffix = slot > 0 ? QStringLiteral("-%1").arg(slot) : QString();
    return dir + QStringLiteral("/clipwright-inadd") + suffix + QStringLiteral(".wmv");
}

AddOutcome ProbeCannotStart(const QString &name)
{
    AddOutcome out;
    out.kind = AddOutcome::CannotStart;
    out.message = QStringLiteral("Video or audio file: ") + QFileInfo(name).fileName()
                  + QStringLiteral("  is not valid and fails to load.");
    return out;
}

namespace {

// A clip shorter than a second has the clock text "00:00:00" and still a length: the probe's
// hundredths ("Duration: 00:00:00.50") tell it from a file with none. Only the encoder's own
// "Duration:" line counts, not one inside a quoted file name.
bool LengthUnderOneSecond(const QString &probeOutput)
{
    static const QRegularExpression shortLength(QStringLiteral("^\\s*Duration: 00:00:00\\.(\\d\\d)"));
    for (const QStringView line : QStringView(probeOutput).split(QLatin1Char('\n'))) {
        // Lines without "Duration:", or starting with "Input #" or "Output #", are skipped.
        if (!line.contains(QLatin1String("Duration:")) || line.trimmed().startsWith(QLatin1String("Input #"))
            || line.trimmed().startsWith(QLatin1String("Output #")))
            continue;
        // The first remaining line decides: "  Duration: 00:00:00.50" gives true, while ".00" or
        // "00:00:01.20" gives false.
        const auto m = shortLength.match(line.toString());
        return m.hasMatch() && m.captured(1) != QLatin1String("00");
    }
    return false;
}

// Why a probe's output turned a file down: the tool's own "Error:" line, or what was missing.
QString ProbeRejectionReason(const QString &probeOutput, const ProbeResult &result)
{
    // The encoder tool says why in an "Error:" line; that line is the reason as it stands.
    for (const QStringView line : QStringView(probeOutput).split(QLatin1Char('\n'))) {
        // The first "Error:" line wins, trimmed of surrounding blanks.
        if (line.trimmed().startsWith(QLatin1String("Error:")))
            return line.trimmed().toString();
    }
    if (!result.rejectWord.isEmpty())
        return QStringLiteral("The encoder reported \"%1\" while reading the file.").arg(result.rejectWord);
    if (result.duration == QLatin1String("00:00:00"))
        return QStringLiteral("The file has no length (00:00:00).");
    return QStringLiteral("No length could be read from the file.");
}

} // namespace

AddOutcome AddProbedFile(const QString &name, const QString &probeOutput, bool hung, AddChoices &choices)
{
    AddOutcome out;
    out.probeOutput = probeOutput;
    const QString source = QFileInfo(name).absoluteFilePath();
    const QString quoted = QLatin1Char('"') + source + QLatin1Char('"');
    const QString fileName = QFileInfo(name).fileName();

    const ProbeResult result = ParseProbeOutput(out.probeOutput);
    // A rejection whose only fault is a 00:00:00 length, with no reject word, is lifted when the
    // hundredths show a clip under one second.
    const bool rejected = result.rejected
        && !(result.rejectWord.isEmpty() && result.duration == QLatin1String("00:00:00")
             && LengthUnderOneSecond(out.probeOutput));
    // Empty probe output is rejected only when the probe hung.
    if (hung || (!out.probeOutput.isEmpty() && rejected)) {
        out.kind = AddOutcome::Rejected;
        out.message = QStringLiteral("Video or audio file: ") + quoted + QStringLiteral("  is not valid and fails to load. ");
        out.reason = hung ? QStringLiteral("Reading the file did not finish in time, so it was given up.")
                          : ProbeRejectionReason(out.probeOutput, result);
        return out;
    }

    // The name is freed from existing files in the field's folder as it stands, then fitted to
    // the folder the job gets: a path past 255 characters loses stem characters, never its folder
    // or extension. A folder that leaves no room for a name rejects the file.
    const QString ext = OutputExtOf(choices.profileName);
    const QString wanted = withExtension(fileName, ext);
    // The callback answers every clash with NewName; choices.reserved is passed along with the
    // field's folder.
    const QString free = ResolveNameClash(choices.destination, wanted, ext, [](const QString &) {
        return ClashChoice::NewName;
    }, choices.reserved);
    const QString folder = CheckDestinationFolder(choices.destination, Paths().HomeDir, Paths().UserDataDir);
    // An empty result from the clash step falls back to the wanted name.
    const QString outName = FitNameToFolder(folder, free.isEmpty() ? wanted : free, ext);
    if (outName.isEmpty()) {
        out.kind = AddOutcome::Rejected;
        out.message = QStringLiteral("Video or audio file: ") + quoted + QStringLiteral("  is not valid and fails to load. ");
        out.reason = QStringLiteral("The destination folder %1 leaves no room for an output name within "
                                    "255 characters.").arg(folder);
        return out;
    }
    // The checked folder is written back into choices, and the output path below is built from it.
    choices.destination = folder;

    TStartRecord &rec = *(out.row.record = std::make_shared<TStartRecord>());

    out.row.cells[JobList::SourceColumn] = fileName;
    out.row.cells[JobList::FileSizeColumn] = FileSizeText(QFileInfo(source).size());
    out.row.cells[JobList::DurationColumn] = result.duration;
    out.row.cells[JobList::DestinationColumn] = outName;

    rec.SourceFile = source;
    rec.Duration = result.duration;
    // The job starts as the whole file: start 0 and a length equal to the duration, which is what
    // the trim dialog later loads.
    rec.StartTime = QStringLiteral("00:00:00");
    rec.ClipLength = result.duration;
    rec.SourceWidth = result.width;
    rec.SourceHeight = result.height;

    const ProfileSettings s = ReadProfileSettings(choices.profileName, choices.profilePosition);
    rec.VideoSize = s.VideoSize;
    rec.FrameRate = s.FrameRate;
    rec.VideoCodec = s.VideoCodec;
    rec.VideoBitRate = s.videoBitRate(choices.videoQuality);
    rec.SampleRate = s.SampleRate;
    rec.Channels = s.Channels;
    rec.AudioCodec = s.AudioCodec;
    rec.AudioBitRate = s.audioBitRate(choices.audioQuality);
    // A profile size with neither 'x' nor '*' takes the source's size, for example 640 and 360
    // give "640x360".
    if (!rec.VideoSize.text().contains(QLatin1Char('x')) && !rec.VideoSize.text().contains(QLatin1Char('*')))
        rec.VideoSize = QStringLiteral("%1x%2").arg(rec.SourceWidth).arg(rec.SourceHeight);
    rec.ProfileName = choices.profileName;
    rec.OutputExt = ext;

    rec.OutputFile = JoinFolder(choices.destination, outName);
    rec.ZoomMode = ZoomKeepOriginal;
    // New jobs start without cropping, kept at their original zoom, at 100 % volume.
    rec.CropTop = rec.CropLeft = rec.CropRight = rec.CropBottom = QString();
    rec.Volume = 100;
    return out;
}
