#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <sys/types.h>
#include <vector>

namespace Sandbox {
class Policy;
}

// A helper program (ffmpeg) started by argument list, never through a shell. It dies
// with convcore: the kernel kills it when we end, whatever ends us (SIGKILL included).
class ChildProcess
{
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;
    ~ChildProcess();

    // inheritedFds stay open in the child under the same numbers, so it can open
    // /proc/self/fd/N; every other descriptor of ours is closed on exec. A sandbox given is
    // applied in the child just before the exec.
    bool start(const QString &program, const QStringList &args, const std::vector<int> &inheritedFds,
               QString *error, Sandbox::Policy *sandbox = nullptr);
    void kill();   // SIGKILL and reap; harmless when it has already ended

    pid_t pid() const { return m_pid; }
    int stdoutFd() const { return m_out; }
    int stderrFd() const { return m_err; }
    bool running() const { return m_pid > 0; }

private:
    friend class ProcessPump;
    void closePipes();
    pid_t m_pid = -1;
    int m_status = 0; // waitpid status once reaped
    int m_out = -1;
    int m_err = -1;
};

// Moves the output of running children to handlers until all of them have ended.
// Termination signals sent to convcore end the children at once and stop the pump.
class ProcessPump
{
public:
    struct Ended
    {
        int status = 0;        // as waitpid gives it
        bool timedOut = false; // killed because it ran past its time limit
    };
    using DataHandler = std::function<void(QByteArrayView)>;
    using EndHandler = std::function<void(const Ended &)>;

    // Installs the handlers for SIGTERM, SIGINT, SIGHUP, SIGQUIT and SIGPIPE. Call once, early.
    static void installSignalHandlers();
    // The termination signal received so far, 0 when none.
    static int pendingSignal();

    // timeoutMs < 0: no limit.
    void watch(ChildProcess *child, DataHandler onStdout, DataHandler onStderr, EndHandler onEnd,
               int timeoutMs = -1);
    // Returns 0 when every child has ended, or the termination signal that stopped the pump
    // (the children are killed by then).
    int run();

private:
    struct Watched
    {
        ChildProcess *child;
        DataHandler onStdout;
        DataHandler onStderr;
        EndHandler onEnd;
        qint64 deadline; // monotonic ms, -1 for none
        bool done;
    };
    void finish(Watched &w, bool timedOut);
    std::vector<Watched> m_watched;
};
