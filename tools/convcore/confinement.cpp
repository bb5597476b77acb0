#include "confinement.h"

#include "childprocess.h"
#include "libavprobe.h"
#include "protocol.h"

#include "base/probeframes.h"
#include "platform/privatefolder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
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

Sandbox::Policy forProbe()
{
    Sandbox::Policy p;
    p.allowSystem();
    const QString cache = PrivateCacheFolder(QStringLiteral("media-facts")).path; // made here if missing
    if (!cache.isEmpty())
        p.allowWriteBeneath(QFile::encodeName(cache).toStdString());
    return p;
}

// A request's message: a file's name, and room for one descriptor.
struct Request
{
    iovec data;
    char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};

    Request(char *name, size_t size) : data{name, size}
    {
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
    }
};

// A file's name and its descriptor, one request per message.
bool sendRequest(int socket, const QByteArray &name, int fd)
{
    Request r(const_cast<char *>(name.constData()), size_t(name.size()));
    msghdr &message = r.message;
    cmsghdr *c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    ssize_t n;
    do
        n = sendmsg(socket, &message, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n == name.size();
}

// The descriptor of the next request, -1 once the parent has closed its end.
int receiveRequest(int socket, QByteArray *name)
{
    name->resize(65536);
    Request r(name->data(), size_t(name->size()));
    msghdr &message = r.message;
    ssize_t n;
    do
        n = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    while (n < 0 && errno == EINTR);
    const cmsghdr *c = n > 0 ? CMSG_FIRSTHDR(&message) : nullptr;
    if (!c || c->cmsg_type != SCM_RIGHTS)
        return -1;
    int fd;
    std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
    name->resize(n);
    return fd;
}

// The confined child: probes each file it is handed and writes back its code and lines.
[[noreturn]] void serve(int requests, int answers, ProbeFunction probe)
{
    std::string problem;
    const bool confined = forProbe().confineSelf(&problem);
    QByteArray name;
    for (int fd; (fd = receiveRequest(requests, &name)) >= 0;) {
        QByteArray answer;
        Protocol::captureInto(&answer);
        int code = 1;
        struct stat st;
        if (!confined && Sandbox::support().required)
            Protocol::fail(QStringLiteral("the sandbox could not be applied: %1").arg(QString::fromStdString(problem)));
        else if (fstat(fd, &st) != 0)
            Protocol::fail(QStringLiteral("the input cannot be read: %1").arg(QString::fromLocal8Bit(strerror(errno))));
        else
            code = probe(QFile::decodeName(name), fd, st);
        Protocol::captureInto(nullptr);
        close(fd);
        const QByteArray frame = ProbeFrames::frame(char(code) + answer);
        if (!writeAll(answers, frame.constData(), size_t(frame.size())))
            break;
    }
#ifdef CONFINEMENT_CHECKS_LEAKS
    // _exit() skips the check at exit; the probes' work is checked here.
    __lsan_do_recoverable_leak_check();
#endif
    _exit(0);
}

struct Server
{
    pid_t pid = -1;
    int requests = -1;
    int answers = -1;
    ProbeFrames::Reader reader;
};

Server g_server;

// At this process's normal end: the child sees its requests end, and is waited for, so nothing
// named like us outlives us.
void stopServer()
{
    close(g_server.requests);
    while (waitpid(g_server.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

bool startServer(ProbeFunction probe)
{
    int requests[2], answers[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, requests) != 0)
        return false;
    if (pipe2(answers, O_CLOEXEC) != 0) {
        close(requests[0]), close(requests[1]);
        return false;
    }
    prepareLibav(); // once, for the child's every file
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        close(requests[0]);
        close(answers[0]);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        // Nothing of the program's pipes: the requests come through the socket, the answers go
        // back through our own pipe. Standard error stays, for the watchdog's line.
        const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
        dup2(devNull, 0);
        dup2(devNull, 1);
        serve(requests[1], answers[1], probe);
    }
    close(requests[1]);
    close(answers[1]);
    if (pid < 0) {
        close(requests[0]), close(answers[0]);
        return false;
    }
    g_server.pid = pid;
    g_server.requests = requests[0];
    g_server.answers = answers[0];
    std::atexit(stopServer);
    return true;
}

// The child ended without answering: this process ends as it did.
[[noreturn]] void childEnded(void (*endBySignal)(int))
{
    if (const int sig = ProcessPump::pendingSignal()) {
        kill(g_server.pid, SIGKILL);
        waitpid(g_server.pid, nullptr, 0);
        endBySignal(sig);
    }
    int status = 0;
    while (waitpid(g_server.pid, &status, 0) < 0 && errno == EINTR) {
    }
    endAs(status);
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

bool confineProbe(QString *reason)
{
    if (!Sandbox::support().any())
        return true;
    QString ignored;
    readableFormats(&ignored); // the libraries, loaded before their folders are fenced
    std::string problem;
    if (forProbe().confineSelf(&problem) || !Sandbox::support().required)
        return true;
    *reason = QStringLiteral("the sandbox could not be applied: %1").arg(QString::fromStdString(problem));
    return false;
}

int probeInChild(const QString &input, int inputFd, ProbeFunction probe, void (*endBySignal)(int))
{
    struct stat st;
    if (!Sandbox::support().any() || (g_server.pid < 0 && !startServer(probe))) {
        fstat(inputFd, &st);
        return probe(input, inputFd, st);
    }
    if (!sendRequest(g_server.requests, QFile::encodeName(input), inputFd))
        childEnded(endBySignal);
    QByteArray answer;
    char buffer[65536];
    while (!g_server.reader.next(&answer)) {
        const ssize_t n = read(g_server.answers, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            if (ProcessPump::pendingSignal())
                childEnded(endBySignal);
            continue;
        }
        if (n <= 0 || g_server.reader.broken())
            childEnded(endBySignal);
        g_server.reader.feed(QByteArrayView(buffer, n));
    }
    if (answer.isEmpty())
        childEnded(endBySignal);
    if (QByteArray *sink = Protocol::capture())
        sink->append(answer.mid(1));
    else
        writeAll(1, answer.constData() + 1, size_t(answer.size() - 1));
    return static_cast<unsigned char>(answer.at(0));
}

} // namespace Confinement
