/*
 * Runs a program as a child process with its standard output and error piped back, and pumps those
 * pipes until each child ends, times out, or a termination signal arrives. ChildProcess::start
 * prepares argv and the optional sandbox before fork, and learns of a failed exec or confinement
 * through a close-on-exec report pipe. ProcessPump::watch registers a child with its handlers and
 * deadline. ProcessPump::run polls the open pipes plus a self-pipe written by the signal handler,
 * feeds data to the handlers, and calls finish to reap a child once both its pipes close or its
 * deadline passes. Signals wake run only after installSignalHandlers has been called.
 */
#include "childprocess.h"

#include "sandbox.h"

#include <QElapsedTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// These signals stop the pump; the child resets each to its default before exec, so the program
// does not start with them ignored or handled.
constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE};

// Marks a report from the child that its confinement failed, not its exec.
constexpr int kSandboxFailure = 1 << 20;

// Self-pipe: the handler writes a byte to end [1] and run polls end [0], so a signal that arrives
// while poll waits wakes it; both ends stay -1 until installSignalHandlers succeeds.
int g_signalPipe[2] = {-1, -1};
// Only the first signal is kept; later ones still write to the pipe but do not replace it.
volatile sig_atomic_t g_pendingSignal = 0;

void onTerminationSignal(int sig)
{
    // errno is saved and restored because the write may change it under the code the signal
    // interrupted.
    const int saved = errno;
    if (!g_pendingSignal)
        g_pendingSignal = sig;
    const char byte = char(sig);
    [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

// Milliseconds since the first call, on a monotonic clock, so deadlines do not move when the wall
// clock is changed.
qint64 monotonicMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

ChildProcess::~ChildProcess()
{
    // Kills and reaps a child that is still running, so that neither a zombie nor an open pipe
    // outlives the object.
    kill();
}

bool ChildProcess::start(const QString &program, const QStringList &args,
                         const std::vector<int> &inheritedFds, QString *error, Sandbox::Policy *sandbox)
{
    // Everything the child needs is prepared before fork: it only calls async-signal-safe code.
    std::vector<std::string> storage;
    // argv points into the buffers that storage owns; the child uses its own copy of this frame,
    // so the pointers stay valid up to execv.
    storage.push_back(program.toStdString());
    for (const QString &a : args)
        storage.push_back(a.toStdString());
    std::vector<char *> argv;
    for (std::string &s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    if (sandbox) {
        std::string problem;
        // The sandbox is prepared in the parent because the child may only run async-signal-safe
        // code.
        if (!sandbox->prepare(argv[0], &problem))
            return *error = QStringLiteral("the sandbox could not be prepared: %1").arg(QString::fromStdString(problem)), false;
    }

    // The child writes to the report pipe only when it fails; a successful exec closes its write
    // end through O_CLOEXEC, so the parent's read gets end of file.
    int out[2], err[2], report[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return *error = QString::fromLocal8Bit(strerror(errno)), false;
    if (pipe2(err, O_CLOEXEC) != 0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        close(out[0]), close(out[1]);
        return false;
    }
    if (pipe2(report, O_CLOEXEC) != 0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        close(out[0]), close(out[1]), close(err[0]), close(err[1]);
        return false;
    }
    // The child's stdin is /dev/null; if this open fails, the child keeps the parent's stdin.
    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid == 0) {
        // The child gets SIGKILL when its parent dies; the pid was taken before fork so the child
        // can tell whether the parent was already gone.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) // we were already gone before the line above took effect
            _exit(127);
        for (int sig : kTerminationSignals)
            signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        // The signal mask survives fork and exec, so it is emptied so that the program sees every
        // signal.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (devNull >= 0)
            dup2(devNull, 0);
        // dup2 leaves descriptors 1 and 2 without close-on-exec, so they survive exec while the
        // original pipe ends close.
        dup2(out[1], 1);
        dup2(err[1], 2);
        // Clearing FD_CLOEXEC lets these listed descriptors pass into the program.
        for (int fd : inheritedFds)
            fcntl(fd, F_SETFD, 0);
        // Confined last, so that only the program itself runs inside.
        if (sandbox) {
            if (const int failed = sandbox->apply()) {
                // kSandboxFailure is OR-ed in so the parent can tell a sandbox failure from an
                // exec errno.
                const int e = kSandboxFailure | failed;
                [[maybe_unused]] const ssize_t n = write(report[1], &e, sizeof e);
                _exit(127);
            }
        }
        execv(argv[0], argv.data());
        const int e = errno;
        [[maybe_unused]] const ssize_t n = write(report[1], &e, sizeof e);
        _exit(127);
    }

    // The parent closes its copies of the write ends, so its reads can see end of file once the
    // child's copies close.
    if (devNull >= 0)
        close(devNull);
    close(out[1]);
    close(err[1]);
    close(report[1]);
    if (pid < 0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        close(out[0]), close(err[0]), close(report[0]);
        return false;
    }

    // Blocks until the child either reports a failure or execs. For example, a missing program
    // makes execv set ENOENT, got is 4, and the error becomes strerror(ENOENT).
    int execErrno = 0;
    ssize_t got;
    do {
        got = read(report[0], &execErrno, sizeof execErrno);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got > 0) {
        // The failed child has already exited with 127; it is reaped here so that no zombie is
        // left.
        waitpid(pid, nullptr, 0);
        close(out[0]), close(err[0]);
        *error = execErrno & kSandboxFailure
            ? QStringLiteral("the sandbox could not be applied: %1").arg(QString::fromLocal8Bit(strerror(execErrno & ~kSandboxFailure)))
            : QString::fromLocal8Bit(strerror(execErrno));
        return false;
    }
    // On success the object owns the pid and both read ends until kill or the pump's finish.
    m_pid = pid;
    m_out = out[0];
    m_err = err[0];
    return true;
}

void ChildProcess::closePipes()
{
    if (m_out >= 0)
        close(m_out);
    if (m_err >= 0)
        close(m_err);
    m_out = m_err = -1;
}

void ChildProcess::kill()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        // The wait is retried on EINTR until the child is reaped; its status lands in m_status.
        while (waitpid(m_pid, &m_status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }
    closePipes();
}

void ProcessPump::installSignalHandlers()
{
    // Installs only once. If pipe2 fails, no handler is installed and the signals keep their
    // previous action.
    if (g_signalPipe[0] >= 0)
        return;
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0; // no SA_RESTART: a blocking wait returns and sees the signal
    for (int sig : kTerminationSignals)
        sigaction(sig, &sa, nullptr);
}

int ProcessPump::pendingSignal()
{
    return g_pendingSignal;
}

void ProcessPump::watch(ChildProcess *child, DataHandler onStdout, DataHandler onStderr,
                        EndHandler onEnd, int timeoutMs)
{
    // -1 means no time limit; for example, timeoutMs 5000 at 1200 ms gives a deadline of 6200.
    const qint64 deadline = timeoutMs < 0 ? -1 : monotonicMs() + timeoutMs;
    m_watched.push_back({child, std::move(onStdout), std::move(onStderr), std::move(onEnd), deadline,
                         false});
}

void ProcessPump::finish(Watched &w, bool timedOut)
{
    ChildProcess *c = w.child;
    // The child is killed only on timeout; otherwise both its pipes have closed and it is just
    // waited for.
    if (timedOut && c->m_pid > 0)
        ::kill(c->m_pid, SIGKILL);
    if (c->m_pid > 0) {
        while (waitpid(c->m_pid, &c->m_status, 0) < 0 && errno == EINTR) {
            // If a termination signal arrives during the wait, the child is killed, so the wait
            // cannot block on a child that keeps running.
            if (g_pendingSignal)
                ::kill(c->m_pid, SIGKILL);
        }
        c->m_pid = -1;
    }
    c->closePipes();
    w.done = true;
    if (w.onEnd)
        w.onEnd({c->m_status, timedOut});
}

int ProcessPump::run()
{
    char buffer[65536];
    for (;;) {
        // A pending signal kills and reaps every watched child (for a finished one this only
        // closes pipes) and returns the signal number.
        if (g_pendingSignal) {
            for (Watched &w : m_watched)
                w.child->kill();
            return g_pendingSignal;
        }

        std::vector<pollfd> fds;
        // owners runs parallel to fds, so a ready descriptor maps back to its child and stream.
        std::vector<std::pair<size_t, bool>> owners; // watched index, is stdout
        // The poll timeout is the nearest deadline among live children, or -1 when none has one;
        // for example, deadlines 300 and 800 ms away give 300.
        int timeout = -1;
        const qint64 now = monotonicMs();
        for (size_t i = 0; i < m_watched.size(); ++i) {
            Watched &w = m_watched[i];
            if (w.done)
                continue;
            if (w.child->m_out < 0 && w.child->m_err < 0) {
                finish(w, false); // both pipes closed: it has ended or is ending
                continue;
            }
            if (w.deadline >= 0) {
                if (now >= w.deadline) {
                    finish(w, true);
                    continue;
                }
                const int left = int(w.deadline - now);
                timeout = timeout < 0 ? left : std::min(timeout, left);
            }
            if (w.child->m_out >= 0) {
                fds.push_back({w.child->m_out, POLLIN, 0});
                owners.push_back({i, true});
            }
            if (w.child->m_err >= 0) {
                fds.push_back({w.child->m_err, POLLIN, 0});
                owners.push_back({i, false});
            }
        }
        // With no pipe left to poll, run returns 0 once every watched child is done.
        if (fds.empty()) {
            bool allDone = true;
            for (const Watched &w : m_watched)
                allDone = allDone && w.done;
            if (allDone)
                return 0;
            continue;
        }
        // The signal pipe is added last, so the loop below stops one short of the end; its bytes
        // are never read, because the flag is checked at the top of each turn.
        fds.push_back({g_signalPipe[0], POLLIN, 0});

        const int ready = poll(fds.data(), nfds_t(fds.size()), timeout);
        if (ready < 0 && errno != EINTR)
            return g_pendingSignal;
        // Both EINTR and a timeout return to the top, where the signal is seen or the expired
        // deadline finishes its child.
        if (ready <= 0)
            continue;
        for (size_t k = 0; k + 1 < fds.size(); ++k) {
            if (!fds[k].revents)
                continue;
            Watched &w = m_watched[owners[k].first];
            const bool isOut = owners[k].second;
            int &fd = isOut ? w.child->m_out : w.child->m_err;
            if (fd < 0)
                continue;
            // Each ready pipe gets one read of up to 64 KiB per turn; longer output arrives over
            // later turns.
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0) {
                const DataHandler &h = isOut ? w.onStdout : w.onStderr;
                if (h)
                    h(QByteArrayView(buffer, n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                // On end of file, or a read error other than EINTR or EAGAIN, the stream is
                // closed; the child is finished in a later turn once both of its streams are
                // closed.
                close(fd);
                fd = -1;
            }
        }
    }
}
