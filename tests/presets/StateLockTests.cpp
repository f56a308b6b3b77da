// The state lock: work handed over inside it runs once the outermost holder lets go, outside the
// lock; a try from another thread never waits.
#include "StateLock.h"

#include <gtest/gtest.h>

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
    struct Case
    {
        const char* name;
        int depth;                  // how deeply the lock is held when the work is handed over
        std::vector<int> keys;      // one piece of work per entry, under that key
        std::vector<int> expected;  // what has run, in order, once the lock is let go
    };

    const Case cases[] = {
        { "not held: at once", 0, { 1, 1 }, { 1, 1 } },
        { "held: after the release", 1, { 1 }, { 1 } },
        { "held twice: after the outer release", 2, { 1 }, { 1 } },
        { "the same key twice: once", 2, { 1, 1 }, { 1 } },
        { "two keys: both, in order", 1, { 2, 1, 2 }, { 2, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StateLock lock;
        std::vector<int> ran;
        std::vector<bool> lockFreeWhileRunning;
        static int keyObjects[3];

        for (int i = 0; i < c.depth; ++i)
            lock.enter();

        for (const auto key : c.keys)
            lock.afterRelease (&keyObjects[key], [&, key]
            {
                ran.push_back (key);
                lockFreeWhileRunning.push_back (freeForAnotherThread (lock));
            });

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
