#pragma once

#include <csignal>
#include <sys/resource.h>

namespace TestSupport
{
/** While it lives, no file of this process can grow past the given size, as on a full disk. */
class DiskFull
{
public:
    explicit DiskFull (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &saved);
        auto limited = saved;
        limited.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~DiskFull()
    {
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    void (*previousHandler) (int) = std::signal (SIGXFSZ, SIG_IGN); // a failed write, not a kill
    rlimit saved {};
};
} // namespace TestSupport
