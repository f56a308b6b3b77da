#include "StateLock.h"

#include <algorithm>

void StateLock::enter() const noexcept
{
    lock.enter();
    entered();
}

bool StateLock::tryEnter() const noexcept
{
    if (! lock.tryEnter())
        return false;

    entered();
    return true;
}

void StateLock::entered() const noexcept
{
    if (depth++ == 0)
        owner = juce::Thread::getCurrentThreadId();
}

void StateLock::exit() const noexcept
{
    Deferred work;

    if (--depth == 0)
    {
        owner = nullptr;
        work.swap (deferred);
    }

    lock.exit();

    for (auto& item : work)
        item.second();
}

bool StateLock::isHeldByCurrentThread() const noexcept
{
    return owner.load() == juce::Thread::getCurrentThreadId();
}

void StateLock::afterRelease (const void* key, std::function<void()> work) const
{
    if (! isHeldByCurrentThread())
    {
        work();
        return;
    }

    const auto queued = std::any_of (deferred.begin(), deferred.end(), [key] (const auto& item) { return item.first == key; });

    if (! queued)
        deferred.emplace_back (key, std::move (work));
}
