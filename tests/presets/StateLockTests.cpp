// The state lock: work handed over inside it runs once the outermost holder lets go, outside the
// lock; a try from another thread never waits.
#include "StateLock.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <thread>
#include <vector>

namespace
{
/** Whether another thread could take the lock right now (it never waits). */
bool freeForAnotherThread (const StateLock& lock)
{
    bool taken = false;
    std::thread other ([&]
    {
        const StateLock::ScopedTryLockType attempt (lock);
        taken = attempt.isLocked();
    });
    other.join();
    return taken;
}
} // namespace

TEST (StateLock, WorkHandedOverInsideRunsOnceTheOutermostHolderLetsGo)
{
    // Jobs 0 and 1 are two jobs of one object, job 2 the first job of another object.
    static int objects[2];
    const StateLock::Job jobs[] = { { &objects[0], "rescan" }, { &objects[0], "notify" }, { &objects[1], "rescan" } };

    struct Case
    {
        const char* name;
        int depth;                          // how deeply the lock is held when the work is handed over
        std::vector<int> requests;          // one piece of work per entry, for that job
        std::vector<std::string> expected;  // what has run ("job@request"), in order, once the lock is let go
    };

    const Case cases[] = {
        { "not held: at once", 0, { 0, 0 }, { "0@0", "0@1" } },
        { "held: after the release", 1, { 0 }, { "0@0" } },
        { "held twice: after the outer release", 2, { 0 }, { "0@0" } },
        { "the same job twice: once, as last asked, in its first place", 2, { 0, 2, 0 }, { "0@2", "2@1" } },
        { "two jobs of one object: both, in order", 1, { 1, 0, 1 }, { "1@2", "0@1" } },
        { "the same job of two objects: both", 1, { 2, 0 }, { "2@0", "0@1" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StateLock lock;
        std::vector<std::string> ran;
        std::vector<bool> lockFreeWhileRunning;

        for (int i = 0; i < c.depth; ++i)
            lock.enter();

        for (size_t request = 0; request < c.requests.size(); ++request)
        {
            const auto job = c.requests[request];
            lock.afterRelease (jobs[job], [&, job, request]
            {
                ran.push_back (std::to_string (job) + "@" + std::to_string (request));
                lockFreeWhileRunning.push_back (freeForAnotherThread (lock));
            });
        }

        if (c.depth > 0)
        {
            for (int i = 0; i < c.depth - 1; ++i)
                lock.exit();

            EXPECT_TRUE (ran.empty()) << "ran while the lock was held";
            lock.exit();
        }

        EXPECT_EQ (ran, c.expected);
        EXPECT_EQ (lockFreeWhileRunning, std::vector<bool> (c.expected.size(), true));
        EXPECT_FALSE (lock.isHeldByCurrentThread());
    }
}

// The work runs where the holder lets go, which cannot hear of a failure (it may be a destructor
// during unwinding): a job that throws, out of memory say, is abandoned, and neither ends the
// program nor keeps the jobs after it from running.
TEST (StateLock, WorkThatThrowsIsAbandonedAndTheJobsAfterItStillRun)
{
    StateLock lock;
    int object = 0;
    std::vector<std::string> ran;

    {
        const StateLock::ScopedLockType held (lock);
        lock.afterRelease ({ &object, "rescan" }, [] { throw std::bad_alloc(); });
        lock.afterRelease ({ &object, "notify" }, [&] { ran.push_back ("notify"); });
        lock.afterRelease ({ &object, "empty" }, {});
        lock.afterRelease ({ &object, "last" }, [&] { ran.push_back ("last"); });
    }

    EXPECT_EQ (ran, (std::vector<std::string> { "notify", "last" }));
    EXPECT_TRUE (freeForAnotherThread (lock));

    // And the lock goes on working as before.
    {
        const StateLock::ScopedLockType held (lock);
        lock.afterRelease ({ &object, "rescan" }, [&] { ran.push_back ("again"); });
    }

    EXPECT_EQ (ran.back(), "again");
}

TEST (StateLock, ATryNeverWaitsForAnotherThreadButSucceedsOnTheHoldingOne)
{
    StateLock lock;
    EXPECT_TRUE (freeForAnotherThread (lock));

    {
        const StateLock::ScopedLockType held (lock);
        EXPECT_TRUE (lock.isHeldByCurrentThread());
        EXPECT_FALSE (freeForAnotherThread (lock));

        const StateLock::ScopedTryLockType again (lock);
        EXPECT_TRUE (again.isLocked());
    }

    EXPECT_FALSE (lock.isHeldByCurrentThread());
    EXPECT_TRUE (freeForAnotherThread (lock));
}
