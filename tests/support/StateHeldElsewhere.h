#pragma once

#include "StateLock.h"

#include <juce_core/juce_core.h>

#include <thread>

namespace TestSupport
{
/** Holds a state lock on a thread of its own, as a host's restore does, from construction until
    release() or destruction. */
class StateHeldElsewhere
{
public:
    explicit StateHeldElsewhere (const StateLock& lock)
        : thread ([this, &lock]
          {
              const StateLock::ScopedLockType held (lock);
              taken.signal();
              letGo.wait();
          })
    {
        taken.wait();
    }

    ~StateHeldElsewhere() { release(); }

    void release()
    {
        letGo.signal();

        if (thread.joinable())
            thread.join();
    }

private:
    juce::WaitableEvent taken, letGo;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (StateHeldElsewhere)
};
} // namespace TestSupport
