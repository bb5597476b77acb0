#pragma once

// The confinement of whatever parses a stranger's media: ffmpeg's demuxers and decoders have a
// long record of memory-safety bugs, and a file that exploits one would otherwise run with
// everything the user can reach. Two parts of the kernel, neither needing root:
// - Landlock, the file-system allow-list: what may be read, written, started (Linux 5.13+;
//   later versions add TCP, abstract sockets and signals, used where offered);
// - a seccomp filter that refuses the calls a decoder never needs and an intruder would:
//   sockets of any family but the local ones where a need is stated, starting programs,
//   tracing, kernel keys, BPF, io_uring, new namespaces (see sandbox.cpp for the list and why it
//   refuses named calls rather than allowing a named few).
// Both hold for the process's later threads and children and cannot be lifted.
//
// Where the kernel offers neither, the work runs unconfined, and support() says why in words.
// CLIPWRIGHT_SANDBOX=off in the environment switches it off (to measure its cost, or as a way
// out on a machine where it breaks something); =required makes a missing part an error.

#include <string>
#include <vector>

namespace Sandbox {

struct Support
{
    int landlockAbi = 0;     // 0: no Landlock
    bool seccomp = false;
    bool switchedOff = false;
    bool required = false;
    std::string landlockProblem; // why there is no Landlock, in words; empty when there is
    std::string seccompProblem;

    bool complete() const { return !switchedOff && landlockAbi > 0 && seccomp; }
    bool any() const { return !switchedOff && (landlockAbi > 0 || seccomp); }
    // Empty when complete; else one sentence for the log saying what is missing and why.
    std::string note() const;
};

// Asked of the kernel once per process.
const Support &support();

// Whether the note about a missing sandbox is due: the first time in `folder` (the private
// runtime folder, which lasts a login session), marked there by the file `mark`. Always due
// when there is no such folder.
bool firstNoteIn(const std::string &folder, const std::string &mark);

class Policy
{
public:
    // Local (AF_UNIX) sockets, for a program that must talk to the X server and a sound server.
    bool localSockets = false;
    // Abstract local sockets outside the sandbox (the X server listens on one first).
    bool abstractSockets = false;

    // What the system's programs need to load and run: its libraries and data (/usr, /lib*,
    // /etc, /opt, the stores of Nix and Guix), the folders of LD_LIBRARY_PATH, the process's own
    // /proc entry, the CPU list in /sys and the harmless devices (/dev/null, /dev/zero,
    // /dev/urandom).
    void allowSystem();
    void allowReadBeneath(const std::string &path);  // a folder or file; absent ones are skipped
    void allowReadFile(int fd);                       // the open file itself, nothing beside it
    void allowWriteFile(int fd);                      // read, write and empty the open file
    void allowWriteBeneath(const std::string &path);  // make, change and remove files there
    void allowDeviceBeneath(const std::string &path); // devices there, read, written, controlled
    // The one program to start (its ELF loader too). Nothing else may be started.
    void allowExecute(const std::string &program);

    // Applies the policy to the calling process, which must have a single thread (Landlock
    // binds the calling thread and what it starts after). Nothing is applied when support()
    // offers nothing; false with `problem` when a part the kernel offers could not be applied.
    bool confineSelf(std::string *problem) const;

    // For a child between fork and exec: prepare() in the parent, apply() in the child, which
    // makes only system calls. `execPath` is the very pointer the child passes to execve(): that
    // one call is allowed, no other.
    bool prepare(const char *execPath, std::string *problem);
    // 0, or the errno of the step that failed.
    int apply() const noexcept;

private:
    struct Rule
    {
        std::string path;
        int fd = -1;
        unsigned long long access = 0;
    };
    void add(const std::string &path, int fd, unsigned long long access);
    std::vector<Rule> m_rules;
    std::vector<std::string> m_executables;
    std::vector<unsigned char> m_filter; // the seccomp program, built by prepare()
    bool m_prepared = false;
};

} // namespace Sandbox
