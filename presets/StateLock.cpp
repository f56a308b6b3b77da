#include "StateLock.h"

#include <algorithm>
#include <cstring>

bool StateLock::Job::operator== (const Job& other) const noexcept
{
    return owner == other.owner && std::strcmp (name, other.name) == 0;
}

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
    {
        // Nobody is left to hear of a failure here (the holder has gone on), and one job's
        // failure must neither end the program nor keep the others from running.
        try
        {
            item.second();
        }
        catch (...)
        {
        }
    }
}

bool StateLock::isHeldByCurrentThread() const noexcept
{
    return owner.load() == juce::Thread::getCurrentThreadId();
}

void StateLock::afterRelease (Job job, std::function<void()> work) const
{
    if (! isHeldByCurrentThread())
    {
        work();
        return;
    }

    const auto queued = std::find_if (deferred.begin(), deferred.end(), [&job] (const auto& item) { return item.first == job; });

    if (queued != deferred.end())
        queued->second = std::move (work);
    else
        deferred.emplace_back (job, std::move (work));
}
