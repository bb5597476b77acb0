#include "sandbox.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// A sanitizer's leak check stops the process's threads with ptrace from a helper task of its own;
// our own tools, built with one, must keep that call.
#if defined(__SANITIZE_ADDRESS__)
#define SANDBOX_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define SANDBOX_SANITIZED 1
#endif
#endif

namespace Sandbox {
namespace {

// Landlock's interface, stated here: the system's headers may be older than the kernel.
constexpr unsigned long long kExecute = 1ULL << 0;
constexpr unsigned long long kWriteFile = 1ULL << 1;
constexpr unsigned long long kReadFile = 1ULL << 2;
constexpr unsigned long long kReadDir = 1ULL << 3;
constexpr unsigned long long kRemoveFile = 1ULL << 5;
constexpr unsigned long long kMakeReg = 1ULL << 8;
constexpr unsigned long long kRefer = 1ULL << 13;    // ABI 2
constexpr unsigned long long kTruncate = 1ULL << 14; // ABI 3
constexpr unsigned long long kIoctlDev = 1ULL << 15; // ABI 5
constexpr unsigned long long kAbi1Rights = (1ULL << 13) - 1;
// Rights that may be granted on a file (the rest concern what a folder holds).
constexpr unsigned long long kFileRights = kExecute | kWriteFile | kReadFile | kTruncate | kIoctlDev;
constexpr unsigned long long kNetBindTcp = 1ULL << 0;    // ABI 4
constexpr unsigned long long kNetConnectTcp = 1ULL << 1; // ABI 4
constexpr unsigned long long kScopeAbstractUnix = 1ULL << 0; // ABI 6
constexpr unsigned long long kScopeSignal = 1ULL << 1;       // ABI 6
constexpr unsigned kCreateRulesetVersion = 1U << 0;
constexpr int kRulePathBeneath = 1;

struct RulesetAttr
{
    uint64_t handledFs;
    uint64_t handledNet;
    uint64_t scoped;
};

struct __attribute__((packed)) PathBeneathAttr
{
    uint64_t allowedAccess;
    int32_t parentFd;
};

constexpr unsigned long long kRead = kReadFile | kReadDir;

long landlockCreateRuleset(const RulesetAttr *attr, size_t size, unsigned flags)
{
    return syscall(SYS_landlock_create_ruleset, attr, size, flags);
}

unsigned long long handledFs(int abi)
{
    unsigned long long fs = kAbi1Rights;
    if (abi >= 2)
        fs |= kRefer;
    if (abi >= 3)
        fs |= kTruncate;
    if (abi >= 5)
        fs |= kIoctlDev;
    return fs;
}

#if defined(__x86_64__)
constexpr uint32_t kNativeArch = AUDIT_ARCH_X86_64;
#define SANDBOX_HAS_FILTER 1
#elif defined(__aarch64__)
constexpr uint32_t kNativeArch = AUDIT_ARCH_AARCH64;
#define SANDBOX_HAS_FILTER 1
#endif

std::string errnoText(int e)
{
    return std::strerror(e);
}

Support askKernel()
{
    Support s;
    const char *setting = std::getenv("CLIPWRIGHT_SANDBOX");
    s.switchedOff = setting && std::strcmp(setting, "off") == 0;
    s.required = setting && std::strcmp(setting, "required") == 0;

    const long abi = landlockCreateRuleset(nullptr, 0, kCreateRulesetVersion);
    if (abi > 0)
        s.landlockAbi = int(abi);
    else if (errno == ENOSYS)
        s.landlockProblem = "this kernel has no Landlock (it came with Linux 5.13)";
    else if (errno == EOPNOTSUPP)
        s.landlockProblem = "Landlock is built into this kernel but was not switched on at boot (the lsm= list)";
    else
        s.landlockProblem = "Landlock cannot be used here (" + errnoText(errno) + ")";

#ifdef SANDBOX_HAS_FILTER
    unsigned action = SECCOMP_RET_ERRNO;
    if (prctl(PR_GET_SECCOMP, 0, 0, 0, 0) < 0 && errno == EINVAL)
        s.seccompProblem = "this kernel has no seccomp";
    else if (syscall(SYS_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, &action) != 0)
        s.seccompProblem = "seccomp filters cannot be used here (" + errnoText(errno) + ")";
    else
        s.seccomp = true;
#else
    s.seccompProblem = "the system-call filter is not written for this processor";
#endif
    return s;
}

// --- the seccomp program -------------------------------------------------------------------

// Why a list of refused calls and not a list of allowed ones: ffmpeg, its hundred libraries
// and libmpv with its outputs make calls that differ between versions, builds and machines (a
// new glibc moves to a new call, a driver needs an ioctl); a tight allow-list that breaks a
// decoder on someone else's machine is worse than useless. What an intruder needs to do harm
// beyond the files Landlock already fences is few and named: reach the network, start a
// program, look into or drive other processes, and reach the kernel's larger attack surfaces.
class FilterBuilder
{
public:
    std::vector<sock_filter> code;

    void statement(uint16_t op, uint32_t k) { code.push_back(BPF_STMT(op, k)); }
    void jump(uint16_t op, uint32_t k, uint8_t jt, uint8_t jf) { code.push_back(BPF_JUMP(op, k, jt, jf)); }
    void loadNumber() { statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)); }
    void loadArgLow(int i) { statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args) + 8 * i); }
    void loadArgHigh(int i) { statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args) + 8 * i + 4); }
    void ret(uint32_t action) { statement(BPF_RET | BPF_K, action); }

    // The call `nr` gets `action`; the accumulator holds the call's number before and after.
    void refuse(long nr, uint32_t action)
    {
        jump(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(nr), 0, 1);
        ret(action);
    }
    // The call `nr` runs the block `body` writes (which must end in returns); any other call
    // skips it, and the accumulator holds the call's number again after it.
    template<typename Body>
    void whenCall(long nr, Body body)
    {
        const size_t at = code.size();
        jump(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(nr), 0, 0);
        body();
        code[at].jf = uint8_t(code.size() - at - 1);
        loadNumber();
    }
};

constexpr uint32_t errnoAction(int e)
{
    return SECCOMP_RET_ERRNO | (uint32_t(e) & SECCOMP_RET_DATA);
}

struct FilterChoices
{
    bool localSockets = false;
    bool tracing = false;                // ptrace for our own sanitizer's leak check
    bool anyExec = false;                // the program started is a script
    const char *execPath = nullptr;      // the one execve() allowed
};

std::vector<sock_filter> buildFilter(const FilterChoices &c)
{
    FilterBuilder f;
#ifdef SANDBOX_HAS_FILTER
    const uint32_t refused = errnoAction(EPERM);
    f.statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
    f.jump(BPF_JMP | BPF_JEQ | BPF_K, kNativeArch, 1, 0);
    f.ret(SECCOMP_RET_KILL_PROCESS); // another architecture's table: a way around every rule below
    f.loadNumber();
#if defined(__x86_64__)
    f.jump(BPF_JMP | BPF_JGE | BPF_K, 0x40000000, 0, 1); // the x32 numbers, likewise
    f.ret(refused);
#endif

    // Sockets: none but local ones, and those only where stated. Refused at creation, so no
    // packet can ever leave.
    f.whenCall(SYS_socket, [&] {
        if (c.localSockets) {
            f.loadArgLow(0);
            f.jump(BPF_JMP | BPF_JEQ | BPF_K, AF_UNIX, 0, 1);
            f.ret(SECCOMP_RET_ALLOW);
        }
        f.ret(errnoAction(EACCES));
    });

    // Starting programs: only the one exec that starts the sandboxed program itself, recognised
    // by the address of its path, which lies in the address space replaced by that exec.
    if (c.anyExec) {
        // a script's interpreter starts the program in turn; Landlock still fences what runs
    } else if (c.execPath) {
        const uint64_t p = reinterpret_cast<uintptr_t>(c.execPath);
        f.whenCall(SYS_execve, [&] {
            f.loadArgLow(0);
            f.jump(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(p), 0, 3);
            f.loadArgHigh(0);
            f.jump(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(p >> 32), 0, 1);
            f.ret(SECCOMP_RET_ALLOW);
            f.ret(errnoAction(EACCES));
        });
        f.refuse(SYS_execveat, errnoAction(EACCES));
    } else {
        f.refuse(SYS_execve, errnoAction(EACCES));
        f.refuse(SYS_execveat, errnoAction(EACCES));
    }

    // New namespaces (a user namespace opens much of the kernel to an unprivileged process).
    // clone3() passes its flags in memory a filter cannot read: "not here" makes the C library
    // fall back to clone(), whose flags it can.
    f.refuse(SYS_clone3, errnoAction(ENOSYS));
    f.whenCall(SYS_clone, [&] {
        f.loadArgLow(0);
        f.jump(BPF_JMP | BPF_JSET | BPF_K,
               CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWPID | CLONE_NEWNET | CLONE_NEWUTS | CLONE_NEWIPC | CLONE_NEWCGROUP, 0, 1);
        f.ret(refused);
        f.ret(SECCOMP_RET_ALLOW);
    });

    // Typing into the terminal the user works in.
    f.whenCall(SYS_ioctl, [&] {
        f.loadArgLow(1);
        f.jump(BPF_JMP | BPF_JEQ | BPF_K, TIOCSTI, 1, 0);
        f.jump(BPF_JMP | BPF_JEQ | BPF_K, TIOCLINUX, 0, 1);
        f.ret(refused);
        f.ret(SECCOMP_RET_ALLOW);
    });

    // io_uring carries out opens, connects and more without the calls this filter sees.
    for (long nr : {long(SYS_io_uring_setup), long(SYS_io_uring_enter), long(SYS_io_uring_register)})
        f.refuse(nr, errnoAction(ENOSYS));
    if (!c.tracing)
        for (long nr : {long(SYS_ptrace), long(SYS_process_vm_readv), long(SYS_process_vm_writev)})
            f.refuse(nr, refused);
    for (long nr : {long(SYS_pidfd_getfd), long(SYS_bpf), long(SYS_perf_event_open), long(SYS_userfaultfd),
                    long(SYS_keyctl), long(SYS_add_key), long(SYS_request_key), long(SYS_unshare),
                    long(SYS_setns), long(SYS_mount), long(SYS_umount2), long(SYS_pivot_root), long(SYS_chroot),
                    long(SYS_open_by_handle_at), long(SYS_kexec_load), long(SYS_init_module),
                    long(SYS_finit_module), long(SYS_delete_module), long(SYS_swapon), long(SYS_swapoff),
                    long(SYS_reboot), long(SYS_acct), long(SYS_quotactl)})
        f.refuse(nr, refused);
    f.ret(SECCOMP_RET_ALLOW);
#else
    (void)c;
#endif
    return f.code;
}

// --- the programs that may be started ---------------------------------------------------------

// The loader an ELF program names (PT_INTERP): the kernel opens it for execution too. Empty for
// a static program; *isElf false for anything else (a script).
std::string elfLoader(const std::string &program, bool *isElf)
{
    *isElf = false;
    const int fd = open(program.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string loader;
    Elf64_Ehdr h;
    if (pread(fd, &h, sizeof h, 0) == ssize_t(sizeof h) && std::memcmp(h.e_ident, ELFMAG, SELFMAG) == 0
        && h.e_ident[EI_CLASS] == ELFCLASS64 && h.e_phentsize == sizeof(Elf64_Phdr)) {
        *isElf = true;
        for (unsigned i = 0; i < h.e_phnum && i < 256; ++i) {
            Elf64_Phdr ph;
            if (pread(fd, &ph, sizeof ph, off_t(h.e_phoff + i * sizeof ph)) != ssize_t(sizeof ph))
                break;
            if (ph.p_type != PT_INTERP || ph.p_filesz == 0 || ph.p_filesz > 4096)
                continue;
            std::string text(ph.p_filesz, '\0');
            if (pread(fd, text.data(), text.size(), off_t(ph.p_offset)) == ssize_t(text.size()))
                loader = text.c_str();
            break;
        }
    }
    close(fd);
    return loader;
}

const char *const kSystemFolders[] = {"/usr", "/lib", "/lib64", "/lib32", "/libx32", "/bin", "/sbin",
                                      "/etc", "/opt", "/nix/store", "/gnu/store", "/run/current-system"};

int installFilter(const std::vector<unsigned char> &bytes)
{
    if (bytes.empty())
        return 0;
    sock_fprog prog{static_cast<unsigned short>(bytes.size() / sizeof(sock_filter)),
                    reinterpret_cast<sock_filter *>(const_cast<unsigned char *>(bytes.data()))};
    return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &prog) == 0 ? 0 : errno;
}

std::vector<unsigned char> filterBytes(const FilterChoices &c)
{
    const std::vector<sock_filter> code = buildFilter(c);
    const auto *p = reinterpret_cast<const unsigned char *>(code.data());
    return std::vector<unsigned char>(p, p + code.size() * sizeof(sock_filter));
}

// The absolute paths in a list of the environment, split at any of `separators`.
std::vector<std::string> pathsIn(const char *list, const char *separators)
{
    std::vector<std::string> paths;
    const std::string text = list ? list : "";
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find_first_of(separators, start), text.size());
        if (end > start && text[start] == '/')
            paths.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

int threadCount()
{
    DIR *d = opendir("/proc/self/task");
    if (!d)
        return -1;
    int threads = 0;
    while (const dirent *e = readdir(d))
        if (e->d_name[0] != '.')
            ++threads;
    closedir(d);
    return threads;
}

} // namespace

std::string Support::note() const
{
    const std::string what = "the sandbox for the media you open";
    if (switchedOff)
        return what + " is switched off (CLIPWRIGHT_SANDBOX=off): their decoders run with all the access you have";
    if (landlockAbi > 0 && seccomp)
        return {};
    if (landlockAbi == 0 && !seccomp)
        return what + " is not available: " + landlockProblem + ", and " + seccompProblem
            + "; their decoders run with all the access you have";
    if (landlockAbi == 0)
        return what + " is only half there: " + landlockProblem
            + ", so their decoders are kept off the network but may read and write any file you can";
    return what + " is only half there: " + seccompProblem
        + ", so their decoders are kept to their files but not off every kind of socket";
}

bool firstNoteIn(const std::string &folder, const std::string &mark)
{
    if (folder.empty())
        return true;
    const int fd = open((folder + '/' + mark).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno != EEXIST;
    close(fd);
    return true;
}

const Support &support()
{
    static const Support s = askKernel();
    return s;
}

void Policy::add(const std::string &path, int fd, unsigned long long access)
{
    m_rules.push_back({path, fd, access});
    m_prepared = false;
}

void Policy::allowSystem()
{
    for (const char *folder : kSystemFolders)
        add(folder, -1, kRead);
    // ld.so reads the folders of LD_LIBRARY_PATH and the libraries of LD_PRELOAD.
    for (const char *name : {"LD_LIBRARY_PATH", "LD_PRELOAD"})
        for (const std::string &path : pathsIn(std::getenv(name), name[3] == 'P' ? ": " : ":"))
            add(path, -1, kRead);
#ifdef SANDBOX_SANITIZED
    // Our own sanitizer reads its suppressions and writes its reports where its options say.
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        const std::string options = std::getenv(name) ? std::getenv(name) : "";
        for (size_t start = 0; start < options.size();) {
            const size_t end = std::min(options.find(':', start), options.size());
            const std::string option = options.substr(start, end - start);
            if (option.rfind("suppressions=/", 0) == 0)
                add(option.substr(13), -1, kRead);
            if (option.rfind("log_path=/", 0) == 0)
                add(option.substr(9, option.rfind('/') - 9), -1, kRead | kWriteFile | kTruncate | kMakeReg);
            start = end + 1;
        }
    }
#endif
    add("/proc/self", -1, kRead);                  // opened in the confined process: its own
    add("/sys/devices/system/cpu", -1, kRead);     // how many processors there are
    for (const char *device : {"/dev/null", "/dev/zero", "/dev/full"})
        add(device, -1, kReadFile | kWriteFile);
    for (const char *device : {"/dev/urandom", "/dev/random"})
        add(device, -1, kReadFile);
}

void Policy::allowReadBeneath(const std::string &path)
{
    add(path, -1, kRead);
}

void Policy::allowReadFile(int fd)
{
    add({}, fd, kReadFile);
}

void Policy::allowWriteFile(int fd)
{
    add({}, fd, kReadFile | kWriteFile | kTruncate);
}

void Policy::allowWriteBeneath(const std::string &path)
{
    add(path, -1, kRead | kWriteFile | kTruncate | kMakeReg | kRemoveFile);
}

void Policy::allowDeviceBeneath(const std::string &path)
{
    add(path, -1, kRead | kWriteFile | kIoctlDev);
}

void Policy::allowExecute(const std::string &program)
{
    m_executables.push_back(program);
    add(program, -1, kReadFile | kExecute);
    bool isElf = false;
    const std::string loader = elfLoader(program, &isElf);
    if (!loader.empty())
        add(loader, -1, kReadFile | kExecute);
    if (!isElf) {
        // A script: its interpreter, and what it starts, come from the system's folders.
        m_executables.push_back({});
        for (const char *folder : kSystemFolders)
            add(folder, -1, kRead | kExecute);
    }
}

bool Policy::prepare(const char *execPath, std::string *problem)
{
    const Support &s = support();
    m_prepared = false;
    m_filter.clear();
    if (!s.any())
        return true;
    FilterChoices c;
    c.localSockets = localSockets;
    c.execPath = execPath;
    for (const std::string &e : m_executables)
        c.anyExec = c.anyExec || e.empty();
    if (s.seccomp) {
        m_filter = filterBytes(c);
        if (m_filter.empty()) {
            *problem = "the system-call filter could not be built";
            return false;
        }
    }
    m_prepared = true;
    return true;
}

int Policy::apply() const noexcept
{
    const Support &s = support();
    if (!m_prepared || !s.any())
        return 0;
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return errno;
    if (s.landlockAbi > 0) {
        // The rules' paths and rights, as arrays of what was prepared (no allocation here).
        constexpr size_t kMost = 64;
        const char *paths[kMost];
        unsigned long long access[kMost];
        int fds[kMost];
        unsigned long long fdAccess[kMost];
        size_t pathCount = 0, fdCount = 0;
        for (const Rule &r : m_rules) {
            if (r.fd >= 0 && fdCount < kMost) {
                fds[fdCount] = r.fd;
                fdAccess[fdCount++] = r.access;
            } else if (r.fd < 0 && pathCount < kMost) {
                paths[pathCount] = r.path.c_str();
                access[pathCount++] = r.access;
            }
        }
        RulesetAttr attr{handledFs(s.landlockAbi), 0, 0};
        if (s.landlockAbi >= 4)
            attr.handledNet = kNetBindTcp | kNetConnectTcp;
        if (s.landlockAbi >= 6)
            attr.scoped = kScopeSignal | (abstractSockets ? 0 : kScopeAbstractUnix);
        const int ruleset = int(landlockCreateRuleset(&attr, sizeof attr, 0));
        if (ruleset < 0)
            return errno;
        auto addRule = [&](int fd, unsigned long long rights) {
            struct stat st;
            if (fstat(fd, &st) != 0)
                return errno;
            if (!S_ISDIR(st.st_mode))
                rights &= kFileRights;
            const PathBeneathAttr rule{rights & attr.handledFs, fd};
            if (!rule.allowedAccess)
                return 0;
            return syscall(SYS_landlock_add_rule, ruleset, kRulePathBeneath, &rule, 0) == 0 ? 0 : errno;
        };
        int failure = 0;
        for (size_t i = 0; i < fdCount && !failure; ++i)
            failure = addRule(fds[i], fdAccess[i]);
        for (size_t i = 0; i < pathCount && !failure; ++i) {
            const int fd = open(paths[i], O_PATH | O_CLOEXEC);
            if (fd < 0)
                continue; // what is not there needs no rule
            failure = addRule(fd, access[i]);
            close(fd);
        }
        if (!failure && syscall(SYS_landlock_restrict_self, ruleset, 0) != 0)
            failure = errno;
        close(ruleset);
        if (failure)
            return failure;
    }
    return installFilter(m_filter);
}

bool Policy::confineSelf(std::string *problem) const
{
    const Support &s = support();
    if (!s.any())
        return true;
    if (s.landlockAbi > 0 && threadCount() != 1) {
        *problem = "the process already runs several threads";
        return false;
    }
    Policy self = *this;
    FilterChoices c;
    c.localSockets = localSockets;
#ifdef SANDBOX_SANITIZED
    c.tracing = true;
#endif
    self.m_filter = s.seccomp ? filterBytes(c) : std::vector<unsigned char>();
    self.m_prepared = true;
    if (const int e = self.apply()) {
        *problem = errnoText(e);
        return false;
    }
    return true;
}

} // namespace Sandbox
