#pragma once

// Shared helpers of the convcore tests: run the built tool for real, and look at what it made
// with ffprobe and ffmpeg.

#include "base/paths.h"
#include "jobs/encodercommand.h"
#include "jobs/startrecord.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ConvcoreTest {

// The built tool and its settings, copied into a private folder under a name of their own:
// ending "convcore" by name is what the program does at exit, so other tests running beside
// these end every process called convcore of this user. The copy is the same binary.
// Whether this kernel offers the tools' sandbox: Landlock and seccomp filters.
inline bool SandboxOffered()
{
    return syscall(SYS_landlock_create_ruleset, nullptr, 0, 1U) > 0 && prctl(PR_GET_SECCOMP, 0, 0, 0, 0) >= 0;
}

// Where it does, every convcore these tests start must apply it: a conversion or probe that could
// not is then an error, not one that quietly ran unconfined.
inline const bool kSandboxRequired = SandboxOffered() && qputenv("CLIPWRIGHT_SANDBOX", "required");

inline QString tool()
{
    static QTemporaryDir folder;
    static const QString copy = [] {
        const QString path = folder.filePath(QStringLiteral("convcore_test"));
        QDir(folder.path()).mkdir(QStringLiteral("Config"));
        QFile::copy(TestSupport::binDir() + QStringLiteral("/Config/clipwright.ini"),
                    folder.filePath(QStringLiteral("Config/clipwright.ini")));
        if (!QFile::copy(TestSupport::binDir() + QStringLiteral("/convcore"), path))
            qFatal("cannot copy the built convcore from %s", qPrintable(TestSupport::binDir()));
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        return path;
    }();
    return copy;
}

// The access word, read from the same file the tool reads.
inline QString accessWord()
{
    QFile f(QFileInfo(tool()).absolutePath() + QStringLiteral("/Config/clipwright.ini"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression re(QStringLiteral("(?im)^\\s*AccessToken\\s*=\\s*(\\S*)\\s*$"));
    return re.match(QString::fromUtf8(f.readAll())).captured(1);
}

struct Run
{
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString text;        // standard output and error together, as the program reads them
    QStringList lines;

    bool succeeded() const { return status == QProcess::NormalExit && exitCode == 0; }
    QByteArray describe() const
    {
        return QStringLiteral("%1 %2:\n%3")
            .arg(status == QProcess::NormalExit ? QStringLiteral("exit code") : QStringLiteral("killed by signal"))
            .arg(exitCode).arg(text).toUtf8();
    }
};

inline Run runProgram(const QString &program, const QStringList &args, int timeoutMs = 300000,
                      const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    Run r;
    if (!p.waitForStarted(10000))
        return r;
    p.waitForFinished(timeoutMs);
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    r.text = QString::fromUtf8(p.readAll());
    r.lines = r.text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return r;
}

// convcore with the access word in front, as the program starts it.
inline Run run(const QStringList &args)
{
    return runProgram(tool(), QStringList{accessWord()} + args);
}

// The argument words of a piece of command text: what the program passes for its quoted pieces.
inline QStringList words(const QString &text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A conversion command in the program's shape: -y -i <src> <middle words> <out>.
inline QStringList conversion(const QString &src, const QString &middle, const QString &out)
{
    return QStringList{QStringLiteral("-y"), QStringLiteral("-i"), src} + words(middle) + QStringList{out};
}

// A job as the add path leaves it: H.264 at a bit rate high enough that the encoder's losses do
// not hide what is measured.
inline TStartRecord Job(const QString &source, int sourceWidth, int sourceHeight, const QString &size, int zoomMode,
                        const QString &output)
{
    TStartRecord job;
    job.SourceFile = TestSupport::fixture(source);
    job.StartTime = QStringLiteral("00:00:00");
    job.ClipLength = QStringLiteral("00:00:01");
    job.VideoCodec = QStringLiteral("h264");
    job.VideoBitRate = QStringLiteral("4000 kbps");
    job.FrameRate = QStringLiteral("Auto");
    job.AudioCodec = QStringLiteral("libfaac");
    job.Channels = QStringLiteral("2 Channels Stereo");
    job.SampleRate = QStringLiteral("44100 Hz");
    job.AudioBitRate = QStringLiteral("128 kbps");
    job.SourceWidth = sourceWidth;
    job.SourceHeight = sourceHeight;
    job.VideoSize = size;
    job.ZoomMode = zoomMode;
    job.Volume = 100;
    job.OutputFile = output;
    job.OutputExt = QLatin1Char('.') + QFileInfo(output).suffix();
    return job;
}

// Converts the job with the command the program builds for it.
inline Run Convert(TStartRecord &job)
{
    const QSettings ini(TestSupport::binDir() + QStringLiteral("/Config/clipwright.ini"), QSettings::IniFormat);
    const ToolCommand cmd = BuildEncoderCommand(job, ini.value(QStringLiteral("Tools/AccessToken")).toString());
    return runProgram(tool(), cmd.arguments());
}

// The probe the program runs when a file is added (it keeps what it learns for the conversion).
inline Run ProbeAsAdded(const QString &source)
{
    QTemporaryDir scratch;
    return run({QStringLiteral("-y"), QStringLiteral("-i"), source, QStringLiteral("-t"), QStringLiteral("0.001"),
                scratch.filePath(QStringLiteral("inadd.wmv"))});
}

// The job's source probed as the program does when it is added, or else replaced by a copy in
// `folder` that no probe has seen (a file of its own, so nothing kept of the original applies).
inline bool AddedOrNot(TStartRecord &job, bool probed, const QString &folder)
{
    if (probed)
        return ProbeAsAdded(job.SourceFile).succeeded();
    const QString copy = folder + QStringLiteral("/unprobed-") + QFileInfo(job.SourceFile).fileName();
    QFile::remove(copy);
    if (!QFile::copy(job.SourceFile, copy))
        return false;
    job.SourceFile = copy;
    return true;
}

inline QJsonObject probe(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
                                        QStringLiteral("json"), QStringLiteral("-show_format"),
                                        QStringLiteral("-show_streams"), file});
    p.waitForFinished(60000);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// The first stream of a kind ("video", "audio"); empty when there is none.
inline QJsonObject stream(const QJsonObject &probed, const QString &type)
{
    for (const QJsonValue &s : probed.value(QStringLiteral("streams")).toArray())
        if (s.toObject().value(QStringLiteral("codec_type")).toString() == type)
            return s.toObject();
    return {};
}

inline double duration(const QJsonObject &probed)
{
    return probed.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
}

// One decoded picture of a file at a second, by ffmpeg itself.
inline QImage frameAt(const QString &file, double second)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                                       QStringLiteral("-ss"), QString::number(second), QStringLiteral("-i"), file,
                                       QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                                       QStringLiteral("image2pipe"), QStringLiteral("-c:v"), QStringLiteral("png"),
                                       QStringLiteral("-")});
    p.waitForFinished(60000);
    return QImage::fromData(p.readAllStandardOutput(), "PNG");
}

inline int grey(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y));
}

// Profiles read as the program reads them: the factory file delivered beside the built
// program, and a user profile file in `folder`.
inline void UseDeliveredProfiles(const QString &folder)
{
    AppPaths paths;
    paths.InstallDir = TestSupport::binDir();
    paths.FactoryProfileFile = TestSupport::binDir() + QStringLiteral("/Config/config.ini");
    paths.UserProfileFile = folder + QStringLiteral("/userprofile.ini");
    SetPaths(paths);
}

// What ffmpeg prints for a filter graph that ends in a null output.
inline QString FfmpegReport(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner")} + args
                                          + QStringList{QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAll());
}

// A video stream's colour as primaries/transfer/matrix/range.
inline QString ColourOf(const QJsonObject &video)
{
    return QStringList{video.value(QStringLiteral("color_primaries")).toString(),
                       video.value(QStringLiteral("color_transfer")).toString(),
                       video.value(QStringLiteral("color_space")).toString(),
                       video.value(QStringLiteral("color_range")).toString()}
        .join(QLatin1Char('/'));
}

// ffmpeg's volumedetect mean level in dB.
inline double meanVolume(const QString &file)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-i"),
                                       file, QStringLiteral("-vn"), QStringLiteral("-af"), QStringLiteral("volumedetect"),
                                       QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    p.waitForFinished(60000);
    static const QRegularExpression re(QStringLiteral("mean_volume: (-?[0-9.]+|-inf) dB"));
    const auto m = re.match(QString::fromUtf8(p.readAll()));
    if (!m.hasMatch())
        return qQNaN();
    return m.captured(1) == QLatin1String("-inf") ? -1000 : m.captured(1).toDouble();
}

// RMS level of each channel in dB.
inline QList<double> ChannelLevels(const QString &file)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-i"),
                                       file, QStringLiteral("-vn"), QStringLiteral("-af"),
                                       QStringLiteral("astats=measure_overall=none:measure_perchannel=RMS_level"),
                                       QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    p.waitForFinished(60000);
    static const QRegularExpression re(QStringLiteral("RMS level dB: (-?[0-9.]+|-inf)"));
    QList<double> levels;
    for (auto it = re.globalMatch(QString::fromUtf8(p.readAll())); it.hasNext();) {
        const QString v = it.next().captured(1);
        levels << (v == QLatin1String("-inf") ? -1000 : v.toDouble());
    }
    return levels;
}

// The words the program takes for a failure.
inline const QStringList &failureWords()
{
    static const QStringList w{QStringLiteral("Unknown"), QStringLiteral("Incorrect"), QStringLiteral("incorrect"),
                               QStringLiteral("no file"), QStringLiteral("Unable"), QStringLiteral("Unsupported"),
                               QStringLiteral("Could not"), QStringLiteral("Error"), QStringLiteral("no such file")};
    return w;
}

inline QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace ConvcoreTest
