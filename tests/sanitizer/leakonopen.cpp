// Preloaded into a convcore probe worker by its test (sanitizer tree only): opening a file whose
// name holds "leaks-here" loses a small block, so the test sees what the worker's leak checks
// make of a leak in the middle of its files. Built without the sanitizers; its malloc is the
// sanitized process's own, so LeakSanitizer sees the block.
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>

namespace {

void leakFor(const char *path)
{
    if (path && std::strstr(path, "leaks-here")) {
        void *volatile lost = std::malloc(4096);
        std::memset(lost, 1, 4096);
        lost = nullptr;
    }
}

template<typename Open>
int forward(const char *name, const char *path, int flags, va_list args)
{
    static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, name));
    leakFor(path);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(args, int)) : 0;
    return real(path, flags, mode);
}

using OpenFunction = int (*)(const char *, int, ...);

} // namespace

extern "C" __attribute__((visibility("default"))) int open(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = forward<OpenFunction>("open", path, flags, args);
    va_end(args);
    return fd;
}

extern "C" __attribute__((visibility("default"))) int open64(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = forward<OpenFunction>("open64", path, flags, args);
    va_end(args);
    return fd;
}
