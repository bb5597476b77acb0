#include "platform/selfrestart.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

void RestartSelf(const std::vector<std::string> &arguments)
{
    // Every descriptor above the standard three closes on exec: the display connection and
    // anything else the first start opened stay behind.
    std::vector<int> descriptors;
    if (DIR *dir = ::opendir("/proc/self/fd")) {
        while (dirent *entry = ::readdir(dir)) {
            const int fd = std::atoi(entry->d_name);
            if (fd > 2)
                descriptors.push_back(fd);
        }
        ::closedir(dir);
    }
    for (int fd : descriptors) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0)
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
    std::vector<char *> argv;
    for (const std::string &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
}
