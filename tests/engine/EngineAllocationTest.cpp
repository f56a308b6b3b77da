// The audio thread must never allocate: counts every global operator new while the engine
// processes audio and changes its parameters the way the change handlers do.

#include "AudioDevEffect.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

namespace
{
std::atomic<long> allocationCount { 0 };
}

// Replacements of the global allocation functions, all on malloc/free so that every new
// and delete pairs up. Kept out of line so that the compiler sees them as a pair too.
namespace
{
void* countedAllocation(std::size_t size)
{
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

__attribute__((noinline)) void* operator new(std::size_t size)
{
    return countedAllocation(size);
}
__attribute__((noinline)) void* operator new[](std::size_t size)
{
    return countedAllocation(size);
}
__attribute__((noinline)) void operator delete(void* p) noexcept
{
    std::free(p);
}
__attribute__((noinline)) void operator delete[](void* p) noexcept
{
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
__attribute__((noinline)) void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

TEST(EngineRealtime, ProcessingAndParameterChangesDoNotAllocate)
{
    auto fx = std::make_unique<AudioDevEffect>();
    engine_test::Parameters p;
    p.harmonics = 50;
    p.punch = 70;
    engine_test::setUpLikeProcessor(*fx, p, 48000, 2);
    engine_test::Noise noise;

    const long before = allocationCount.load();
    for (long n = 0; n < 48000; ++n)
    {
        if (n % 4800 == 0)
        {
            namespace h = engine_test::handlers;
            h::amount(*fx, static_cast<float>(n % 100));
            h::attack(*fx, 5);
            h::tilt(*fx, -40);
            h::hiPreserve(*fx, 3000);
            h::output(*fx, -3);
            fx->active = (n / 4800) % 3 != 0;
        }
        double l = 0.8 * noise.next(), r = 0.8 * noise.next();
        fx->process(l, r, 2);
        fx->process(l, r, 2);
        fx->processDownsampled(l, r, 2);
        fx->getGainReductionValue();
        fx->getMaxValue(1);
    }
    EXPECT_EQ(allocationCount.load() - before, 0);
}
