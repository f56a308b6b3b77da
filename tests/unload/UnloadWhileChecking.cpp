// Loads the renderer check's shared object, optionally runs a check whose driver answers at once
// or hangs past the check's limit, unloads the object and only then lets a hung driver answer: as
// a host that closes the plug-in after a check, or while a graphics driver is stuck. Prints what
// it finds; a crash is the fault.
//
//     unload-while-checking LIBRARY none|answered|stalled [WAIT_MS [STALL_MS]]
//
// Exit code 0 when it got to the end, 2 on wrong arguments or a library that does not load,
// 3 when the check's thread has not ended a minute after the driver answered.
#include <dlfcn.h>
#include <dirent.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits.h>
#include <mutex>
#include <string>
#include <thread>

namespace
{
std::mutex driverLock;
std::condition_variable driverReleased;
bool released = false;

/** The graphics driver, stuck until the program releases it. */
void hungDriver()
{
    std::unique_lock<std::mutex> locked (driverLock);
    driverReleased.wait (locked, [] { return released; });
}

/** A driver that answers at once. */
void readyDriver() {}

void releaseDriver()
{
    {
        const std::lock_guard<std::mutex> locked (driverLock);
        released = true;
    }

    driverReleased.notify_all();
}

int countThreads()
{
    int count = 0;

    if (auto* tasks = opendir ("/proc/self/task"))
    {
        while (auto* entry = readdir (tasks))
            if (entry->d_name[0] != '.')
                ++count;

        closedir (tasks);
    }

    return count;
}

bool isMapped (const std::string& path)
{
    std::ifstream maps ("/proc/self/maps");
    std::string line;

    while (std::getline (maps, line))
        if (line.size() >= path.size() && line.compare (line.size() - path.size(), path.size(), path) == 0)
            return true;

    return false;
}
} // namespace

int main (int argc, char** argv)
{
    char fullPath[PATH_MAX];

    if (argc < 3 || realpath (argv[1], fullPath) == nullptr)
        return 2;

    const bool stalled = std::strcmp (argv[2], "stalled") == 0;
    const bool answered = std::strcmp (argv[2], "answered") == 0;
    const int waitMilliseconds = argc > 3 ? std::atoi (argv[3]) : 100;
    const int stallMilliseconds = argc > 4 ? std::atoi (argv[4]) : 0;
    // A sanitizer's runtime starts a thread of its own with the first thread of the program.
    std::thread ([] {}).join();
    const int threadsBefore = countThreads();

    auto* library = dlopen (fullPath, RTLD_NOW | RTLD_LOCAL);

    if (library == nullptr)
    {
        std::printf ("cannot load: %s\n", dlerror());
        return 2;
    }

    const auto started = std::chrono::steady_clock::now();

    if (stalled || answered)
    {
        using Check = int (*) (void (*)(), int);
        const auto check = reinterpret_cast<Check> (dlsym (library, "checkRendererWith"));

        if (check == nullptr)
            return 2;

        std::printf ("answered in time: %s\n", check (stalled ? hungDriver : readyDriver, waitMilliseconds) != 0 ? "yes" : "no");
    }

    dlclose (library);
    std::printf ("mapped after unload: %s\n", isMapped (fullPath) ? "yes" : "no");
    std::fflush (stdout);

    std::this_thread::sleep_until (started + std::chrono::milliseconds (stallMilliseconds));
    releaseDriver();

    for (int i = 0; countThreads() > threadsBefore; ++i)
    {
        if (i == 6000)
            return 3;

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    std::printf ("threads ended, alive after %lld ms\n",
                 (long long) std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - started).count());
    return 0;
}
