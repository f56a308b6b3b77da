#pragma once

/**
    Counts the allocations that one thread makes, by any route: operator new, and the C
    allocation functions that JUCE's buffers use directly. Allocations of other threads (the
    preset scanner's rescans) do not count.
*/
namespace AllocationCount
{
    void begin() noexcept;

    /** The number of allocations this thread made since begin(). */
    long end() noexcept;

    template <typename Work>
    long during (Work&& work)
    {
        begin();
        work();
        return end();
    }
}
