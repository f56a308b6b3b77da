// Whole-block figures: the plug-in as a host runs it, at 48 kHz stereo in 512-sample blocks.
#include "HostStandIn.h"
#include "SampleGuard.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <new>

namespace
{
// Atomic because any thread may allocate while counting is on; the relaxed order is enough, as the
// total is only read after the loop.
std::atomic<long> allocationCount { 0 };
std::atomic<bool> countAllocations { false };
}

// Counts every allocation made while a block is processed.
#if defined (__GNUC__) && ! defined (__clang__)
 #pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// Replaces the global operator new for the whole program, but counts only while countAllocations
// is set, which happens just around each timed block, so setup and reporting are never counted.
void* operator new (std::size_t size)
{
    if (countAllocations.load (std::memory_order_relaxed))
        allocationCount.fetch_add (1, std::memory_order_relaxed);

    // A request for zero bytes still asks malloc for one, so a distinct non-null pointer comes
    // back; a failed malloc throws as the standard new must.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

// Both deletes release with free, matching the malloc in the replacement new.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }

static void processBlocks (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const double sampleRate = 48000.0;
    const int blockSize = 512;

    HostStandIn host;
    host.prepare (sampleRate, blockSize);
    host.setParameter ("minMaxId", 80.0f);
    host.setParameter ("oversampleId", (float) state.range (0));

    // One second of stereo source (48000 samples): 60 and 62 Hz bursts that restart and decay
    // every 0.25 s over quiet steady tones.
    juce::AudioBuffer<float> source (2, (int) sampleRate);
    for (int i = 0; i < source.getNumSamples(); ++i)
    {
        const double t = i / sampleRate;
        const double burst = std::exp (-std::fmod (t, 0.25) * 20.0);
        source.setSample (0, i, (float) (0.6 * burst * std::sin (2 * M_PI * 60 * t) + 0.1 * std::sin (2 * M_PI * 440 * t)));
        source.setSample (1, i, (float) (0.5 * burst * std::sin (2 * M_PI * 62 * t) + 0.1 * std::sin (2 * M_PI * 660 * t)));
    }

    juce::AudioBuffer<float> block (2, blockSize);
    int position = 0;

    auto next = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, source, ch, position, blockSize);

        // Wrapping modulo 47488 (48000 − 512) keeps every 512-sample copy inside the source: after
        // 47104 comes 47616 % 47488 = 128.
        position = (position + blockSize) % (source.getNumSamples() - blockSize);
        host.processBlock (block);
    };

    next(); // applies the parameters (and rebuilds the oversampler)

    // Reset after the warm-up block, so the oversampler rebuild it triggers is left out of the
    // count.
    allocationCount = 0;
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        countAllocations = true;
        next();
        countAllocations = false;
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    const double frames = (double) state.iterations() * blockSize;
    state.counters["ns_per_frame"] = seconds * 1e9 / frames;
    state.counters["realtime_x"] = frames / sampleRate / seconds;
    // A total over every iteration, not a per-block figure.
    state.counters["audio_thread_allocations"] = (double) allocationCount.load();
    // The label reads the argument n as 2^n: 0, 1 and 2 show as 1x, 2x and 4x.
    state.SetLabel (juce::String (1 << state.range (0)).toStdString() + "x oversampling");
}

BENCHMARK (processBlocks)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

// The pass at the entry of every block that takes samples that are not finite as silence, on its
// own: one 512-sample stereo block of clean audio, as it nearly always is.
static void cleanInput (benchmark::State& state)
{
    const int blockSize = 512;
    juce::AudioBuffer<float> block (2, blockSize);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            block.setSample (ch, i, 0.5f * (float) std::sin (0.01 * i + ch));

    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            SampleGuard::clean (block.getWritePointer (ch), blockSize);

        // Keeps the writes to the block from being optimised away.
        benchmark::ClobberMemory();
    }

    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    state.counters["ns_per_frame"] = seconds * 1e9 / ((double) state.iterations() * blockSize);
}

BENCHMARK (cleanInput);

BENCHMARK_MAIN();
