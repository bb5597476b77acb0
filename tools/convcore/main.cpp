// convcore: Clipwright's encoder tool. It reads the old option dialect the program composes,
// runs the system's ffmpeg by argument list (a probe reads the input itself, with ffmpeg's
// libraries), and prints a clean, fixed set of lines the program parses. Exit codes: 0 done,
// 1 failed, 2 access refused, 128 + n ended by signal n.

#include "childprocess.h"
#include "confinement.h"
#include "factscache.h"
#include "ffmpegcommand.h"
#include "ffmpegtools.h"
#include "legacyoptions.h"
#include "libavprobe.h"
#include "mediafacts.h"
#include "outputfile.h"
#include "protocol.h"
#include "sandboxcheck.h"
#include "toolsettings.h"

#include "base/probeframes.h"
#include "base/probelimit.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define CONVCORE_CHECKS_LEAKS 1
#endif
#endif

namespace {

constexpr int kFailed = 1;
constexpr int kAccessRefused = 2;

// A probe worker answers many files; its answers are not its last lines.
bool g_servingProbes = false;

// Called just before the last line. The program acts on that line at once, a failure by ending
// this process; under LeakSanitizer the check at exit would then be cut off half-way (it leaves
// a report of threads it could not stop), so in such a build the check is made here, while no
// one has a reason to end us yet. It is not made again at exit.
void beforeLastLine()
{
#ifdef CONVCORE_CHECKS_LEAKS
    if (!g_servingProbes)
        __lsan_do_leak_check();
#endif
}

// A probe worker's check after each file, before its answer (the program waits for that): one
// that can be made again and again, and that reports a leak without ending the worker. The
// check at exit stays, for what the last answer left.
void checkLeaksOfOneFile()
{
#ifdef CONVCORE_CHECKS_LEAKS
    __lsan_do_recoverable_leak_check();
#endif
}
// A probe reads the head of a file; anything slower than this is not going to work.
constexpr int kProbeLimitMs = ProbeReadLimitMs;

int failWith(const QString &reason)
{
    beforeLastLine();
    Protocol::fail(reason);
    return kFailed;
}

[[noreturn]] void endBySignal(int sig)
{
    beforeLastLine();
    Protocol::fail(QStringLiteral("stopped by signal %1; the output was not written").arg(sig));
    signal(sig, SIG_DFL);
    raise(sig);
    _exit(128 + sig);
}

bool exitedCleanly(int status)
{
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What ffmpeg said of its input, with the exact tag texts of the probe where its log shows
// them shortened.
MediaFacts describedInput(const FfmpegLog &log, const std::optional<MediaFacts> &probed)
{
    MediaFacts facts = log.input().facts();
    if (probed)
        facts.takeExactTagsFrom(*probed);
    return facts;
}

// Opens the input once; ffmpeg and the probe read it through this descriptor, so they never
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

int probeOnly(const QString &input, int inputFd, const struct stat &inputStat)
{
    const ProbeOutcome probe = probeWithLibav(inputFd, kProbeLimitMs);
    if (probe.signal)
        endBySignal(probe.signal);
    if (probe.timedOut)
        return failWith(QStringLiteral("the input could not be read within %1 seconds").arg(kProbeLimitMs / 1000));
    if (!probe.facts)
        return failWith(probe.reason);
    FactsCache::store(inputStat, *probe.facts);
    for (const QString &line : Protocol::inputLines(*probe.facts, input))
        Protocol::say(line);
    return 0;
}

// A probe of one named file, opened here, printing what a probe run for it alone prints.
int probeFile(const FfmpegTools &tools, const QString &input)
{
    if (!tools.problem.isEmpty())
        return failWith(tools.problem);
    struct stat inputStat;
    QString reason;
    const int inputFd = openInput(input, &inputStat, &reason);
    if (inputFd < 0)
        return failWith(reason);
    if (!Confinement::allowedToRun(&reason)) {
        close(inputFd);
        return failWith(reason);
    }
    const int code = Confinement::probeInChild(input, inputFd, probeOnly, endBySignal);
    close(inputFd);
    return code;
}

bool writeAll(int fd, QByteArrayView bytes)
{
    const char *p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

// The probes of a whole add in one process, so the libraries are loaded and bound once rather
// than once per file: file names come framed on standard input, and each file's answer (exactly
// what probing it alone prints) goes back framed on standard output. Each file is still opened
// and read here with every limit of a single probe. Ends when the program closes the input.
int serveProbes(const FfmpegTools &tools)
{
    g_servingProbes = true;
    ProbeFrames::Reader requests;
    char buffer[65536];
    for (;;) {
        QByteArray name;
        while (!requests.next(&name)) {
            if (requests.broken())
                return failWith(QStringLiteral("the probe requests are not readable"));
            const ssize_t n = read(0, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) {
                if (const int sig = ProcessPump::pendingSignal())
                    endBySignal(sig);
                continue;
            }
            if (n <= 0)
                return requests.partial() ? kFailed : 0;
            requests.feed(QByteArrayView(buffer, n));
        }
        QByteArray answer;
        Protocol::captureInto(&answer);
        probeFile(tools, QFile::decodeName(name));
        Protocol::captureInto(nullptr);
        checkLeaksOfOneFile();
        if (!writeAll(1, ProbeFrames::frame(answer)))
            return kFailed;
    }
}

// Whether the output stops well short of where the input should have taken it: the input ran
// out (cut short) or broke off. The end expected is where the length asked for ends, or the end
// the input's header states when that comes first. A normal file's last fraction of a second,
// the last frame's own length and the jitter of variable frame timing are all well under a
// second; a stated length that is a little off (a stream not converted running on, a header
// rounded) is allowed two hundredths of the whole. A length that ffmpeg only guessed from the
// bit rate states nothing, and is not held against the input.
QString cutShortReason(const LegacyRequest &r, const EncodeChoices &choices, const MediaFacts &facts,
                       double outputSeconds)
{
    if (!facts.duration || facts.durationGuessed)
        return {};
    const double start = r.start.value_or(0);
    const double expectedEnd = choices.length ? std::min(start + *choices.length, *facts.duration) : *facts.duration;
    const double expected = expectedEnd - start;
    const double reached = start + outputSeconds;
    const double missing = expectedEnd - reached;
    if (expected <= 0 || missing <= 1.0 || missing <= 0.02 * expected)
        return {};
    return QStringLiteral("the input ends at %1 of %2; the file is cut short or damaged")
        .arg(Protocol::clockText(reached), Protocol::clockText(expectedEnd));
}

int convert(const FfmpegTools &tools, const LegacyRequest &r, int inputFd, const struct stat &inputStat,
            const QString &inputUrl)
{
    QString error;
    const auto format = OutputFormat::forPath(r.output, r.format, &error);
    if (!format)
        return failWith(error);

    OutputFile output;
    if (!output.prepare(r.output, r.overwrite, inputStat, &error))
        return failWith(error);

    // The first run starts on what the probe found when the file was added, or else on the most
    // common choices. Once ffmpeg has described the input (before it encodes anything) the
    // choices are made again from what it said; when they differ, or the input rules the output
    // out, that run is ended and, if there is work to do, the right one started: the input is
    // described again, and nothing is left to decide.
    const std::optional<MediaFacts> probed = FactsCache::load(inputStat);
    EncodeChoices choices = chooseEncoding(r, *format, probed ? &*probed : nullptr);
    // ffmpeg reads the input with the demuxer the probe found, or with any the probe would use.
    static const QRegularExpression demuxerNames(QStringLiteral("^[a-z0-9_]+(,[a-z0-9_]+)*$"));
    const bool knownFormat = probed && demuxerNames.match(probed->formatName).hasMatch()
        && !isRefusedFormat(probed->formatName);
    QString inputFormats = knownFormat ? probed->formatName : readableFormats(&error);
    if (inputFormats.isEmpty())
        return failWith(error);
    bool decided = false;
    ProgressFeed progress;
    FfmpegLog log;
    int encoderStatus = 0;
    QString refusal;

    // The input lines come from ffmpeg's own description of its input; progress lines wait
    // until they have been printed, so the order is always input, output, progress.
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

    // ffmpeg parses the stranger's file: it runs confined to it and to the output file.
    Sandbox::Policy sandbox = Confinement::forFfmpeg(tools.ffmpeg, inputFd, output.fd());
    for (;;) {
        ChildProcess encoder;
        std::vector<int> encoderFds = output.inheritedFds();
        encoderFds.push_back(inputFd);
        if (!encoder.start(tools.ffmpeg, ffmpegArguments(r, *format, choices, inputUrl, inputFormats, output.ffmpegUrl()),
                           encoderFds, &error, &sandbox))
            return failWith(QStringLiteral("ffmpeg could not be started: %1").arg(error));
        progress = ProgressFeed();
        log = FfmpegLog();
        heldBack.clear();
        bool startOver = false;
        auto decide = [&] {
            decided = true;
            const MediaFacts facts = describedInput(log, probed);
            refusal = conflictWithInput(r, *format, facts);
            const EncodeChoices fitting = chooseEncoding(r, *format, &facts);
            if (refusal.isEmpty() && fitting == choices)
                return;
            choices = fitting;
            startOver = refusal.isEmpty();
            encoder.kill();
        };

        ProcessPump pump;
        pump.watch(&encoder,
                   [&](QByteArrayView b) {
                       for (const QString &line : progress.feed(b)) {
                           if (inputShown)
                               Protocol::say(line);
                           else
                               heldBack << line;
                       }
                       // Progress must flow even if the description never completes; what
                       // has been read of it still decides.
                       if (heldBack.size() > 4 && encoder.running()) {
                           if (!decided && log.input().found())
                               decide();
                           decided = true;
                           if (encoder.running())
                               showInput();
                       }
                   },
                   [&](QByteArrayView b) {
                       log.feed(b);
                       if (!log.input().complete() || inputShown || !encoder.running())
                           return;
                       if (!decided && log.input().found())
                           decide();
                       if (encoder.running())
                           showInput();
                   },
                   [&](const ProcessPump::Ended &e) { encoderStatus = e.status; });
        if (const int sig = pump.run()) {
            output.discard();
            endBySignal(sig);
        }
        log.finish();
        if (!decided && refusal.isEmpty() && exitedCleanly(encoderStatus) && log.input().found()) {
            // ffmpeg was done before its description of the input was read (one picture is
            // that quick): what it made on the first choices is made again if they were wrong.
            decided = true;
            const MediaFacts facts = describedInput(log, probed);
            const EncodeChoices fitting = chooseEncoding(r, *format, &facts);
            if (!(fitting == choices) && conflictWithInput(r, *format, facts).isEmpty()) {
                choices = fitting;
                startOver = true;
            }
        }
        // A demuxer name kept from an older probe that this ffmpeg does not know (after an
        // upgrade): the input is read again with any the probe would use.
        if (!startOver && knownFormat && inputFormats == probed->formatName && !exitedCleanly(encoderStatus)
            && log.formatRefused()) {
            inputFormats = readableFormats(&error);
            if (inputFormats.isEmpty())
                return failWith(error);
            startOver = true;
        }
        if (!startOver)
            break;
        if (!output.reset())
            return failWith(QStringLiteral("the output file could not be emptied for a new start"));
    }

    const bool failed = !exitedCleanly(encoderStatus);
    // What the input makes impossible is the most telling reason, and it stands even when
    // ffmpeg went along (a start past the end gives it an empty file, not an error).
    const MediaFacts *facts = log.input().found() ? &log.input().facts() : nullptr;
    QString reason = !refusal.isEmpty() ? refusal : facts ? conflictWithInput(r, *format, *facts) : QString();
    if (reason.isEmpty() && failed)
        reason = log.failureReason();
    if (reason.isEmpty() && (log.wroteNothing() || output.size() == 0))
        reason = format->image
            ? QStringLiteral("there is no picture at %1 in the input").arg(Protocol::clockText(r.start.value_or(0)))
            : QStringLiteral("nothing was encoded: the part asked for holds no sound or picture");
    if (reason.isEmpty() && facts && !format->image)
        reason = cutShortReason(r, choices, *facts, progress.outputSeconds());
    showInput();
    if (!reason.isEmpty()) {
        output.discard();
        return failWith(reason);
    }
    if (const int sig = ProcessPump::pendingSignal()) {
        output.discard();
        endBySignal(sig);
    }
    const qint64 bytes = output.size();
    if (!output.commit(&error))
        return failWith(error);
    if (facts)
        for (const QString &note : leftOutNotes(*format, *facts, choices))
            Protocol::say(note);
    if (const QString note = Confinement::noteOnce(); !note.isEmpty())
        Protocol::say(note);
    if (const int faults = log.faultsReported())
        Protocol::say(QStringLiteral("Note: the input is damaged in places; ffmpeg skipped past %1 %2 in it")
                          .arg(faults).arg(faults == 1 ? QStringLiteral("fault") : QStringLiteral("faults")));
    // The last line, and the only one with "global": the program takes it as "done".
    const QString summary = log.summary();
    beforeLastLine();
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
    // The check converts nothing and needs no access word: anyone may see what the sandbox holds.
    if (args.size() == 1 && args.at(0) == QLatin1String("--sandbox-check"))
        return runSandboxCheck();
    if (!args.isEmpty() && args.at(0) == QLatin1String("--sandbox-attempts"))
        return runSandboxAttempts(args.mid(1));

    const ToolSettings settings = ToolSettings::load();
    const QString refusal = accessRefusal(settings, args, QStringLiteral("convcore"));
    if (!refusal.isEmpty()) {
        beforeLastLine();
        Protocol::fail(refusal);
        return kAccessRefused;
    }

    if (args.size() == 2 && args.at(1) == QLatin1String("--probe-worker"))
        return serveProbes(FfmpegTools::locate(settings));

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

    if (!Confinement::allowedToRun(&reason))
        return failWith(reason);
    int code = 0;
    if (!isProbe(r))
        code = convert(tools, r, inputFd, inputStat, inputUrl);
    else if (!Confinement::confineProbe(&reason))
        code = failWith(reason);
    else
        code = probeOnly(r.input, inputFd, inputStat);
    close(inputFd);
    return code;
}
