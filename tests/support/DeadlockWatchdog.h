#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace TestSupport
{
/** Aborts the test program when it is not dismissed (destroyed) in time: a deadlock cannot be
    recovered from, and a test that hangs for ever tells nobody anything. The limit is a guard
    against hanging only, far above what the guarded work needs on a loaded machine. */
class DeadlockWatchdog
{
public:
    DeadlockWatchdog (std::chrono::seconds limit, std::string whatHung)
        : message (std::move (whatHung)),
          thread ([this, limit]
          {
              std::unique_lock<std::mutex> lock (mutex);

              if (! dismissedSignal.wait_for (lock, limit, [this] { return dismissed; }))
              {
                  std::fprintf (stderr, "%s\n", message.c_str());
                  std::abort();
              }
          })
    {
    }

    ~DeadlockWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            dismissed = true;
        }

        dismissedSignal.notify_all();
        thread.join();
    }

private:
    const std::string message;
    std::mutex mutex;
    std::condition_variable dismissedSignal;
    bool dismissed = false;
    std::thread thread;
};
} // namespace TestSupport
