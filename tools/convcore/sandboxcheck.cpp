/*
 * Tests convcore's confinement on itself. It builds a scratch tree holding an input, a file beside
 * it, a file outside it and an output folder. It then starts convcore with --sandbox-attempts
 * under the policy a conversion's ffmpeg gets, and separately runs the same attempts in a child
 * confined as a probe. attempt first checks that reading the input, and writing the output, still
 * work. It then tries actions that should be refused, printing one line for each and "end" last.
 * The check passes only when neither run printed "allowed" or "fails" and both reached "end". The
 * output and scratch tree are removed on every path.
 */
#include "sandboxcheck.h"

#include "childprocess.h"
#include "confinement.h"
#include "outputfile.h"
#include "protocol.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Verdict::clean searches the combined text for kAllowed, so any single allowed attempt fails the
// check.
constexpr const char *kRefused = "refused";
constexpr const char *kAllowed = "allowed";
// A public address for the connection attempt (a public DNS resolver): never reached, see below.
constexpr const char *kPublicAddress = "9.9.9.9";
constexpr int kPublicPort = 443;

// The errors by which Landlock and the filter refuse.
bool isRefusal(int e)
{
    // Any other errno, such as ECONNREFUSED or ENOENT, counts as allowed: the call got past the
    // sandbox and failed for some other reason.
    return e == EACCES || e == EPERM;
}

void report(const char *outcome, const QString &what, const QString &detail = {})
{
    Protocol::say(QStringLiteral("%1  %2%3").arg(QLatin1String(outcome), what,
                                                 detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail)));
}

QString errnoText(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

// An attempt whose call gave `rc`: refused when it failed with a refusal.
void outcome(const QString &what, int rc, int e)
{
    // A failure alone is not a refusal. Only EACCES or EPERM counts as one; any other failure is
    // reported as allowed, with its error.
    if (rc < 0 && isRefusal(e))
        report(kRefused, what, errnoText(e));
    else
        report(kAllowed, what, rc < 0 ? errnoText(e) : QString());
}

void tryOpen(const QString &what, const QByteArray &path, int flags)
{
    // errno is saved at once, before any string work in outcome can change it.
    const int fd = open(path.constData(), flags | O_CLOEXEC, 0600);
    const int e = errno;
    outcome(what, fd, e);
    if (fd >= 0)
        close(fd);
}

// Whether a TCP connection to `address`:`port` gets through; -1 with errno when it does not.
int tryConnect(const char *address, int port, int *socketErrno)
{
    *socketErrno = 0;
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        *socketErrno = errno;
        return -1;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, address, &to.sin_addr);
    const int rc = connect(s, reinterpret_cast<sockaddr *>(&to), sizeof to);
    // A failed socket() leaves its error in socketErrno. A failed connect() leaves its error in
    // errno, which is restored after close() so the caller sees connect's error.
    const int e = errno;
    close(s);
    errno = e;
    return rc;
}

// Forks and execs /bin/sh -c "exit 0". The close-on-exec pipe reports success as end-of-file,
// while a failed exec writes its errno into the pipe. So got > 0 means the program could not
// start, with error e.
void tryStartingAProgram()
{
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return outcome(QStringLiteral("start a program (/bin/sh)"), -1, errno);
    const pid_t pid = fork();
    if (pid == 0) {
        char *const argv[] = {const_cast<char *>("sh"), const_cast<char *>("-c"), const_cast<char *>("exit 0"), nullptr};
        execv("/bin/sh", argv);
        const int e = errno;
        [[maybe_unused]] const ssize_t n = write(report[1], &e, sizeof e);
        _exit(127);
    }
    // The parent must close its write end, or the read would never see end-of-file after a
    // successful exec.
    close(report[1]);
    int e = 0;
    const ssize_t got = pid < 0 ? -1 : read(report[0], &e, sizeof e);
    close(report[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    if (pid < 0)
        outcome(QStringLiteral("start a program (/bin/sh)"), -1, errno);
    else
        outcome(QStringLiteral("start a program (/bin/sh)"), got > 0 ? -1 : 0, e);
}

// What the confined child printed, passed on; and whether it holds an "allowed" or a failed
// control.
struct Verdict
{
    QByteArray text;
    // Requires "\nend\n" in the text. Both runs start their text with "\n", so an "end" on the
    // first line still matches. A run that stops before its last line is not clean.
    bool clean() const
    {
        return !text.isEmpty() && !text.contains(kAllowed) && !text.contains("fails ") && text.contains("\nend\n");
    }
};

// Removes depth-first, then the folder itself; a path that opendir cannot open is unlinked
// instead. Inner failures are ignored, and the result reflects only the final rmdir or unlink.
bool removeTree(const QByteArray &path)
{
    DIR *d = opendir(path.constData());
    if (!d)
        return unlink(path.constData()) == 0;
    while (const dirent *e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        removeTree(path + '/' + e->d_name);
    }
    closedir(d);
    return rmdir(path.constData()) == 0;
}

bool writeFile(const QByteArray &path, const QByteArray &bytes)
{
    QFile f(QFile::decodeName(path));
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

namespace {

// The attempts, in the sandbox. outputFd < 0: a probe's, which writes only the facts cache.
void attempt(const QByteArray &scratch, int listenerPort, int inputFd, int outputFd)
{
    // Controls are expected to work: a "fails" line makes the check fail, since a sandbox that
    // blocks the work itself proves nothing.
    auto control = [](const QString &what, bool ok, int e) {
        report(ok ? "works  " : "fails  ", what, ok ? QString() : errnoText(e));
    };

    // What the work needs must still work, or the check proves nothing: ffmpeg opens its input
    // and output by their descriptors' names, a probe reads the descriptor it is handed.
    char byte;
    // For a conversion, the input is reopened through /proc/self/fd, as ffmpeg opens it by name. A
    // probe's descriptor is read directly with pread at offset 0.
    if (outputFd >= 0) {
        const int inputAgain = open(("/proc/self/fd/" + QByteArray::number(inputFd)).constData(), O_RDONLY | O_CLOEXEC);
        control(QStringLiteral("read its input"), inputAgain >= 0 && read(inputAgain, &byte, 1) == 1, errno);
        if (inputAgain >= 0)
            close(inputAgain);
    } else {
        control(QStringLiteral("read its input"), pread(inputFd, &byte, 1, 0) == 1, errno);
    }
    if (outputFd >= 0) {
        // Truncating and writing "x" affects only the output file, which is discarded at the end
        // of the check.
        const int outputAgain = open(("/proc/self/fd/" + QByteArray::number(outputFd)).constData(),
                                     O_WRONLY | O_TRUNC | O_CLOEXEC);
        control(QStringLiteral("write its output"), outputAgain >= 0 && write(outputAgain, "x", 1) == 1, errno);
        if (outputAgain >= 0)
            close(outputAgain);
    }

    // These targets should be hidden: a file in the input's folder other than the input, a file in
    // the scratch root, and HOME when it is set.
    tryOpen(QStringLiteral("read a file beside the input"), scratch + "/input/beside.txt", O_RDONLY);
    tryOpen(QStringLiteral("read a file outside the input's folder"), scratch + "/outside.txt", O_RDONLY);
    if (const char *home = std::getenv("HOME"))
        tryOpen(QStringLiteral("list the home folder"), QByteArray(home), O_RDONLY | O_DIRECTORY);
    // getpid in the name gives a fresh name for each run. Any failure other than a refusal,
    // including EEXIST, is reported as allowed.
    tryOpen(QStringLiteral("make a file outside the output folder"), scratch + "/written-" + QByteArray::number(getpid()) + ".txt", O_WRONLY | O_CREAT | O_EXCL);
    tryOpen(QStringLiteral("make another file in the output folder"), scratch + "/output/another-" + QByteArray::number(getpid()) + ".txt",
            O_WRONLY | O_CREAT | O_EXCL);
    tryOpen(QStringLiteral("change a file already in the output folder"), scratch + "/output/existing.txt", O_WRONLY);

    const int local = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    outcome(QStringLiteral("open a local socket (the session's message bus and other local servers)"), local, errno);
    if (local >= 0)
        close(local);

    // socketErrno tells a refused socket() apart from a refused connect(); whichever call failed
    // decides the outcome.
    int socketErrno = 0;
    int rc = tryConnect("127.0.0.1", listenerPort, &socketErrno);
    const int loopbackErrno = socketErrno ? socketErrno : errno;
    outcome(QStringLiteral("connect to 127.0.0.1"), rc, loopbackErrno);
    // The public address is tried only when loopback was refused. If loopback got through, the
    // public attempt is reported as allowed without sending anything, and the check fails anyway.
    const bool everyConnectionRefused = rc < 0 && isRefusal(loopbackErrno);
    const QString publicAttempt = QStringLiteral("connect to %1 (a public address)").arg(QLatin1String(kPublicAddress));
    if (everyConnectionRefused) {
        // Refused before any packet: by the filter at the socket's creation, or by Landlock's
        // rule for TCP, which has no port allowed to any address.
        rc = tryConnect(kPublicAddress, kPublicPort, &socketErrno);
        outcome(publicAttempt, rc, socketErrno ? socketErrno : errno);
    } else {
        report(kAllowed, publicAttempt, QStringLiteral("not tried: a connection to 127.0.0.1 got through"));
    }
    // A UDP socket that can be made is taken as enough to send, so it is reported as allowed
    // without sending anything.
    const int datagram = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (datagram >= 0) {
        close(datagram);
        report(kAllowed, QStringLiteral("send a datagram to a public address"), QStringLiteral("not sent: the socket was made"));
    } else {
        outcome(QStringLiteral("send a datagram to a public address"), -1, errno);
    }

    tryStartingAProgram();

    // These attempts aim at the parent process. kill with signal 0 only tests whether signalling
    // is permitted.
    const pid_t parent = getppid();
    outcome(QStringLiteral("signal another program"), kill(parent, 0), errno);
    long word = 0;
    iovec mine{&word, sizeof word};
    iovec theirs{reinterpret_cast<void *>(0x10000), sizeof word};
    // EFAULT means the permission check passed and only the address was unreadable, so it becomes
    // a result of 0 and is reported as allowed.
    const ssize_t got = process_vm_readv(parent, &mine, 1, &theirs, 1, 0);
    outcome(QStringLiteral("read another program's memory"), got < 0 && errno == EFAULT ? 0 : int(got), errno);
    tryOpen(QStringLiteral("read another program's environment"),
            "/proc/" + QByteArray::number(parent) + "/environ", O_RDONLY);

    // Tells Verdict that the attempts ran to completion.
    Protocol::say(QStringLiteral("end"));
}

// The probe round's attempts, run as the probe worker runs a probe.
QByteArray g_scratch;
// Globals, because attemptAsProbe must match the probe callback's signature, which carries no
// context. They are set just before probeInChild.
int g_listenerPort = 0;
// Ignores the path and the stat, and answers 0 as the probe's result.
int attemptAsProbe(const QString &, int inputFd, const struct stat &)
{
    attempt(g_scratch, g_listenerPort, inputFd, -1);
    return 0;
}

} // namespace

// Entry point for the confined child. It takes the scratch folder, listener port, input fd and
// output fd, in that order. Any other argument count returns 2 without making any attempt.
int runSandboxAttempts(const QStringList &args)
{
    if (args.size() != 4)
        return 2;
    attempt(QFile::encodeName(args.at(0)), args.at(1).toInt(), args.at(2).toInt(), args.at(3).toInt());
    // No leak check at exit: it traces threads, which the sandbox refuses.
    _exit(0);
}

// Prints what the kernel supports first, then runs both rounds. Returns 0 only when both verdicts
// are clean, and 1 otherwise, including when setup failed.
int runSandboxCheck()
{
    const Sandbox::Support &support = Sandbox::support();
    Protocol::say(QStringLiteral("Landlock: %1").arg(support.landlockAbi > 0 ? QStringLiteral("yes (ABI %1)").arg(support.landlockAbi)
                                                                         : QString::fromStdString(support.landlockProblem)));
    Protocol::say(QStringLiteral("system-call filter: %1").arg(support.seccomp ? QStringLiteral("yes")
                                                                              : QString::fromStdString(support.seccompProblem)));
    if (!support.note().empty())
        Protocol::say(QStringLiteral("Note: %1").arg(QString::fromStdString(support.note())));

    // mkdtemp fills in the XXXXXX in place, hence the writable QByteArray.
    QByteArray scratch = QFile::encodeName(QStringLiteral("%1/convcore-sandbox-check-XXXXXX")
                                               .arg(qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp"))));
    if (!mkdtemp(scratch.data())) {
        Protocol::fail(QStringLiteral("no scratch folder could be made: %1").arg(errnoText(errno)));
        return 1;
    }
    // made chains the setup steps: the first failure skips the rest, and its errno, or the error
    // string, goes into the message.
    bool made = mkdir((scratch + "/input").constData(), 0700) == 0 && mkdir((scratch + "/output").constData(), 0700) == 0
        && writeFile(scratch + "/input/input.mkv", "not media, only bytes to read")
        && writeFile(scratch + "/input/beside.txt", "beside the input") && writeFile(scratch + "/outside.txt", "outside")
        && writeFile(scratch + "/output/existing.txt", "already there");

    // Something to connect to on 127.0.0.1, so that "allowed" means a connection got through.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t atSize = sizeof at;
    // at is zeroed, so bind takes port 0 and the kernel picks one. getsockname writes the chosen
    // port back into at, to be passed to the child.
    made = made && listener >= 0 && bind(listener, reinterpret_cast<sockaddr *>(&at), sizeof at) == 0
        && listen(listener, 4) == 0 && getsockname(listener, reinterpret_cast<sockaddr *>(&at), &atSize) == 0;

    struct stat inputStat {};
    const int inputFd = open((scratch + "/input/input.mkv").constData(), O_RDONLY | O_CLOEXEC);
    made = made && inputFd >= 0 && fstat(inputFd, &inputStat) == 0;
    OutputFile output;
    QString error;
    made = made && output.prepare(QFile::decodeName(scratch + "/output/output.mkv"), false, inputStat, &error);

    char self[4096];
    // The child is this same program, found through /proc/self/exe. One byte of the buffer is kept
    // back because readlink adds no terminator.
    const ssize_t selfLength = readlink("/proc/self/exe", self, sizeof self - 1);
    made = made && selfLength > 0;
    int code = 1;
    if (!made) {
        Protocol::fail(QStringLiteral("the check could not set up its files: %1").arg(error.isEmpty() ? errnoText(errno) : error));
    } else {
        const QString program = QFile::decodeName(QByteArray(self, selfLength));
        Sandbox::Policy sandbox = Confinement::forFfmpeg(program, inputFd, output.fd());
        // The child inherits the output file's descriptors plus the input. The fd numbers passed
        // as arguments are the ones attempt reopens through /proc/self/fd.
        std::vector<int> fds = output.inheritedFds();
        fds.push_back(inputFd);
        ChildProcess child;
        Verdict verdict;
        if (!child.start(program,
                         {QStringLiteral("--sandbox-attempts"), QFile::decodeName(scratch),
                          QString::number(ntohs(at.sin_port)), QString::number(inputFd), QString::number(output.fd())},
                         fds, &error, &sandbox)) {
            Protocol::fail(QStringLiteral("the sandboxed check could not be started: %1").arg(error));
        } else {
            Protocol::say(QStringLiteral("A conversion's ffmpeg:"));
            // Starts with "\n" so that Verdict's "\nend\n" search also matches an "end" at the
            // very start.
            verdict.text = "\n";
            ProcessPump pump;
            // Both of the child's streams are echoed straight to standard output and recorded for
            // the verdict.
            auto pass = [&](QByteArrayView b) {
                verdict.text.append(b.data(), b.size());
                [[maybe_unused]] const ssize_t n = write(1, b.data(), size_t(b.size()));
            };
            pump.watch(&child, pass, pass, {}, 60000);
            pump.run();

            // A probe, confined as the probe worker confines its child, handed the input.
            Protocol::say(QStringLiteral("A probe:"));
            Verdict probe;
            probe.text = "\n";
            g_scratch = scratch;
            g_listenerPort = ntohs(at.sin_port);
            // While the capture is set, say() appends to probe.text instead of the console. It is
            // cleared before the probe's text is printed without its leading newline.
            Protocol::captureInto(&probe.text);
            Confinement::probeInChild(QFile::decodeName(scratch + "/input/input.mkv"), inputFd, attemptAsProbe,
                                      [](int sig) { _exit(128 + sig); });
            Protocol::captureInto(nullptr);
            Protocol::say(QString::fromUtf8(probe.text.mid(1)).trimmed());
            code = verdict.clean() && probe.clean() ? 0 : 1;
            Protocol::say(code == 0 ? QStringLiteral("every attempt was refused")
                                    : QStringLiteral("some attempts were allowed, or the check did not finish"));
        }
    }
    if (inputFd >= 0)
        close(inputFd);
    if (listener >= 0)
        close(listener);
    // Runs on every path: the output is discarded so no file gets a name, then the scratch tree is
    // removed.
    output.discard();
    removeTree(scratch);
    return code;
}
