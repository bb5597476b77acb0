#include "confinement.h"

#include "childprocess.h"
#include "libavprobe.h"
#include "protocol.h"

#include "platform/privatefolder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define CONFINEMENT_CHECKS_LEAKS 1
#endif
#endif

namespace Confinement {
namespace {

// The child's first byte: the answer follows. A child that ends without it ended abnormally.
constexpr char kAnswered = 'A';

bool writeAll(int fd, const char *p, size_t left)
{
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= size_t(n);
    }
    return true;
}

[[noreturn]] void endAs(int status)
{
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

} // namespace

Sandbox::Policy forFfmpeg(const QString &ffmpeg, int inputFd, int outputFd)
{
    Sandbox::Policy p;
    p.allowSystem();
    p.allowExecute(QFile::encodeName(ffmpeg).toStdString());
    // An ffmpeg of one's own (the setting FFmpeg) may keep its libraries beside it.
    p.allowReadBeneath(QFile::encodeName(QFileInfo(QFileInfo(ffmpeg).canonicalFilePath()).absolutePath()).toStdString());
    p.allowReadFile(inputFd);
    p.allowWriteFile(outputFd);
    return p;
}

bool allowedToRun(QString *reason)
{
    const Sandbox::Support &s = Sandbox::support();
    if (!s.required || s.complete())
        return true;
    *reason = QString::fromStdString(s.note());
    return false;
}

QString noteOnce()
{
    const std::string note = Sandbox::support().note();
    if (note.empty())
        return {};
    if (!Sandbox::firstNoteIn(QFile::encodeName(PrivateRuntimeFolder().path).toStdString(), "convcore-sandbox-noted"))
        return {};
    return QStringLiteral("Note: ") + QString::fromStdString(note);
}

int probeConfined(int inputFd, const std::function<int()> &work, void (*endBySignal)(int))
{
    if (!Sandbox::support().any())
        return work();
    // Loaded before the fork, once for all the children of a worker.
    QString ignored;
    readableFormats(&ignored);
    const QString cache = PrivateCacheFolder(QStringLiteral("media-facts")).path;
    Sandbox::Policy policy;
    policy.allowSystem();
    policy.allowReadFile(inputFd);
    if (!cache.isEmpty())
        policy.allowWriteBeneath(QFile::encodeName(cache).toStdString());

    int answer[2];
    if (pipe2(answer, O_CLOEXEC) != 0)
        return work();
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        close(answer[0]);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        std::string problem;
        int code = 1;
        QByteArray *sink = Protocol::capture();
        if (!policy.confineSelf(&problem))
            Protocol::fail(QStringLiteral("the sandbox could not be applied: %1").arg(QString::fromStdString(problem)));
        else
            code = work();
        const QByteArray bytes = kAnswered + (sink ? *sink : QByteArray());
        writeAll(answer[1], bytes.constData(), size_t(bytes.size()));
        close(answer[1]);
#ifdef CONFINEMENT_CHECKS_LEAKS
        // _exit() skips the check at exit; the probe's work is checked here.
        __lsan_do_recoverable_leak_check();
#endif
        _exit(code);
    }
    close(answer[1]);
    if (pid < 0) {
        close(answer[0]);
        return work();
    }

    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(answer[0], buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            // A termination signal for us ends the child at once; the caller sees it pending.
            kill(pid, SIGKILL);
            continue;
        }
        break;
    }
    close(answer[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (const int sig = ProcessPump::pendingSignal(); sig && !bytes.startsWith(kAnswered))
        endBySignal(sig);
    if (!bytes.startsWith(kAnswered))
        endAs(status);
    if (QByteArray *sink = Protocol::capture())
        sink->append(bytes.mid(1));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace Confinement
