// convcore: Clipwright's encoder tool. It reads the old option dialect the program composes,
// runs the system's ffmpeg (ffprobe for a probe) by argument list, and prints a clean,
// fixed set of lines the program parses. Exit codes: 0 done, 1 failed, 2 access refused,
// 128 + n ended by signal n.

#include "childprocess.h"
#include "ffmpegcommand.h"
#include "ffmpegtools.h"
#include "legacyoptions.h"
#include "mediafacts.h"
#include "outputfile.h"
#include "protocol.h"
#include "toolsettings.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kFailed = 1;
constexpr int kAccessRefused = 2;
// ffprobe reads the head of a file; anything slower than this is not going to work.
constexpr int kProbeLimitMs = 30000;

int failWith(const QString &reason)
{
    Protocol::fail(reason);
    return kFailed;
}

[[noreturn]] void endBySignal(int sig)
{
    Protocol::fail(QStringLiteral("stopped by signal %1; the output was not written").arg(sig));
    signal(sig, SIG_DFL);
    raise(sig);
    _exit(128 + sig);
}

bool exitedCleanly(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Opens the input once; ffmpeg and ffprobe read it through this descriptor, so they never
// interpret its name, and it cannot be swapped between the checks and the work.
int openInput(const QString &path, struct stat *st, QString *reason)
{
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT || e == ENOTDIR)
            *reason = QStringLiteral("the input file %1 does not exist").arg(Protocol::quotedPath(path));
        else if (e == EACCES)
            *reason = QStringLiteral("the input file %1 cannot be read: permission denied").arg(Protocol::quotedPath(path));
        else
            *reason = QStringLiteral("the input file %1 cannot be opened: %2")
                          .arg(Protocol::quotedPath(path), QString::fromLocal8Bit(strerror(e)));
        return -1;
    }
    fstat(fd, st);
    if (S_ISDIR(st->st_mode))
        *reason = QStringLiteral("the input %1 is a folder, not a media file").arg(Protocol::quotedPath(path));
    else if (!S_ISREG(st->st_mode))
        *reason = QStringLiteral("the input %1 is not a regular file").arg(Protocol::quotedPath(path));
    else if (st->st_size == 0)
        *reason = QStringLiteral("the input file %1 is empty (0 bytes)").arg(Protocol::quotedPath(path));
    else
        return fd;
    close(fd);
    return -1;
}

// A run whose length is shorter than any frame asks only what the input is: the program's
// probe. It prints the facts and writes nothing.
bool isProbe(const LegacyRequest &r)
{
    if (r.format == QLatin1String("image2") || !r.length || *r.length <= 0 || *r.length >= 0.01)
        return false;
    QString ignored;
    const auto f = OutputFormat::forPath(r.output, r.format, &ignored);
    return !f || !f->image;
}

int probeOnly(const FfmpegTools &tools, const LegacyRequest &r, int inputFd, const QString &inputUrl)
{
    ChildProcess probe;
    QString error;
    if (!probe.start(tools.ffprobe, ffprobeArguments(inputUrl), {inputFd}, &error))
        return failWith(QStringLiteral("ffprobe could not be started: %1").arg(error));
    QByteArray json, complaint;
    ProcessPump::Ended ended;
    ProcessPump pump;
    pump.watch(&probe, [&](QByteArrayView b) { json.append(b.data(), b.size()); },
               [&](QByteArrayView b) { complaint.append(b.data(), b.size()); },
               [&](const ProcessPump::Ended &e) { ended = e; }, kProbeLimitMs);
    if (const int sig = pump.run())
        endBySignal(sig);
    if (ended.timedOut)
        return failWith(QStringLiteral("the input could not be read within %1 seconds").arg(kProbeLimitMs / 1000));
    QString reason;
    const auto facts = readMediaFacts(json, ended.status, complaint, &reason);
    if (!facts)
        return failWith(reason);
    for (const QString &line : Protocol::inputLines(*facts, r.input))
        Protocol::say(line);
    return 0;
}

int convert(const FfmpegTools &tools, const LegacyRequest &r, int inputFd, const struct stat &inputStat,
            const QString &inputUrl)
{
    QString error;
    const auto format = OutputFormat::forPath(r.output, r.format, &error);
    if (!format)
        return failWith(error);
    if (r.length && *r.length <= 0 && !format->image)
        return failWith(QStringLiteral("nothing to convert: the length (-t) is zero"));

    OutputFile output;
    if (!output.prepare(r.output, r.overwrite, inputStat, &error))
        return failWith(error);

    ChildProcess encoder;
    std::vector<int> encoderFds = output.inheritedFds();
    encoderFds.push_back(inputFd);
    if (!encoder.start(tools.ffmpeg, ffmpegArguments(r, *format, inputUrl, output.ffmpegUrl()), encoderFds, &error))
        return failWith(QStringLiteral("ffmpeg could not be started: %1").arg(error));

    // The input lines come from ffmpeg's own description of its input; progress lines wait
    // until they have been printed, so the order is always input, output, progress.
    ProgressFeed progress;
    FfmpegLog log;
    bool inputShown = false;
    QStringList heldBack;
    auto showInput = [&] {
        if (inputShown)
            return;
        inputShown = true;
        if (log.input().found()) {
            for (const QString &line : Protocol::inputLines(log.input().facts(), r.input))
                Protocol::say(line);
            Protocol::say(QStringLiteral("Output #0, %1, to '%2':").arg(format->muxer, Protocol::shownName(r.output)));
        }
        for (const QString &line : heldBack)
            Protocol::say(line);
        heldBack.clear();
    };
    int encoderStatus = 0;

    ProcessPump pump;
    pump.watch(&encoder,
               [&](QByteArrayView b) {
                   for (const QString &line : progress.feed(b)) {
                       if (inputShown)
                           Protocol::say(line);
                       else
                           heldBack << line;
                   }
                   // Progress must flow even if the description never parses.
                   if (heldBack.size() > 4)
                       showInput();
               },
               [&](QByteArrayView b) {
                   log.feed(b);
                   if (log.input().complete())
                       showInput();
               },
               [&](const ProcessPump::Ended &e) { encoderStatus = e.status; });
    if (const int sig = pump.run()) {
        output.discard();
        endBySignal(sig);
    }
    log.finish();

    const bool failed = !exitedCleanly(encoderStatus);
    // What the input makes impossible is the most telling reason, and it stands even when
    // ffmpeg went along (a start past the end gives it an empty file, not an error).
    const QString conflict = log.input().found() ? conflictWithInput(r, *format, log.input().facts()) : QString();
    if (failed || !conflict.isEmpty() || log.wroteNothing() || output.size() == 0) {
        QString reason = conflict;
        if (reason.isEmpty() && failed)
            reason = log.failureReason();
        if (reason.isEmpty())
            reason = format->image
                ? QStringLiteral("there is no picture at %1 in the input").arg(Protocol::clockText(r.start.value_or(0)))
                : QStringLiteral("nothing was encoded: the part asked for holds no sound or picture");
        showInput();
        return failWith(reason);
    }
    showInput();
    if (const int sig = ProcessPump::pendingSignal()) {
        output.discard();
        endBySignal(sig);
    }
    const qint64 bytes = output.size();
    if (!output.commit(&error))
        return failWith(error);
    // The last line, and the only one with "global": the program takes it as "done".
    const QString summary = log.summary();
    Protocol::say(!summary.isEmpty() ? summary
        : QStringLiteral("output:%1kB global headers: n/a muxing overhead: n/a").arg((bytes + 1023) / 1024));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    ProcessPump::installSignalHandlers();
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QFile::decodeName(argv[i]);

    const ToolSettings settings = ToolSettings::load();
    const QString refusal = accessRefusal(settings, args, QStringLiteral("convcore"));
    if (!refusal.isEmpty()) {
        Protocol::fail(refusal);
        return kAccessRefused;
    }

    const ParsedCommand parsed = parseLegacyOptions(args.mid(1));
    if (!parsed.ok())
        return failWith(parsed.error);
    const LegacyRequest &r = parsed.request;

    const FfmpegTools tools = FfmpegTools::locate(settings);
    if (!tools.problem.isEmpty())
        return failWith(tools.problem);

    struct stat inputStat;
    QString reason;
    const int inputFd = openInput(r.input, &inputStat, &reason);
    if (inputFd < 0)
        return failWith(reason);
    const QString inputUrl = QStringLiteral("file:/proc/self/fd/%1").arg(inputFd);

    const int code = isProbe(r) ? probeOnly(tools, r, inputFd, inputUrl)
                                : convert(tools, r, inputFd, inputStat, inputUrl);
    close(inputFd);
    return code;
}
