// Throughput of the compressor engine: ten seconds of a deterministic drum-like stereo
// loop at 48 kHz through the engine at its default settings with 80 % compression
// amount, one process() and one processDownsampled() per frame (no oversampling).

#include "AudioDevEffect.h"
#include "../tests/engine/EngineTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr double kSeconds = 10.0;
constexpr long kFrames = static_cast<long>(kRate * kSeconds);

struct StereoSignal
{
    std::vector<double> left, right;
};

// 120 BPM: kick on every beat, snare on the off-beats, closed hi-hat on every eighth,
// with a little stereo spread. Fully deterministic.
StereoSignal makeDrumLoop()
{
    StereoSignal s { std::vector<double>(kFrames), std::vector<double>(kFrames) };
    const long beat = static_cast<long>(kRate / 2);
    const long eighth = beat / 2;
    std::uint32_t seed = 0x2545F491u;
    auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed) / 2147483648.0 - 1.0;
    };

    double kickPhase = 0, previousNoise = 0;
    for (long n = 0; n < kFrames; ++n)
    {
        const double tBeat = static_cast<double>(n % beat) / kRate;
        const double tEighth = static_cast<double>(n % eighth) / kRate;
        const bool snareBeat = (n / beat) % 2 == 1;

        // Kick: a sine sweeping 150 -> 50 Hz under a 150 ms decay.
        const double kickFrequency = 50.0 + 100.0 * std::exp(-tBeat / 0.03);
        kickPhase += engine_test::kTwoPi * kickFrequency / kRate;
        const double kick = 0.8 * std::exp(-tBeat / 0.15) * std::sin(kickPhase);

        // Snare: noise plus a 180 Hz body, on every second beat.
        const double white = noise();
        double snare = 0;
        if (snareBeat)
            snare = std::exp(-tBeat / 0.08) * (0.35 * white + 0.3 * std::sin(engine_test::kTwoPi * 180.0 * tBeat));

        // Hi-hat: differentiated noise, short decay.
        const double hat = 0.15 * std::exp(-tEighth / 0.02) * (white - previousNoise);
        previousNoise = white;

        s.left[static_cast<std::size_t>(n)] = kick + 1.1 * snare + 0.6 * hat;
        s.right[static_cast<std::size_t>(n)] = kick + 0.9 * snare + 1.2 * hat;
    }
    return s;
}

const StereoSignal& drumLoop()
{
    static const StereoSignal signal = makeDrumLoop();
    return signal;
}

void BM_EngineDrumLoop48k(benchmark::State& state)
{
    const StereoSignal& in = drumLoop();
    engine_test::Parameters parameters;
    parameters.amount = 80.0f;

    double checksum = 0;
    double processingSeconds = 0;
    for (auto _ : state)
    {
        auto fx = std::make_unique<AudioDevEffect>();
        engine_test::setUpLikeProcessor(*fx, parameters, kRate);

        const auto start = std::chrono::steady_clock::now();
        for (long n = 0; n < kFrames; ++n)
        {
            double l = in.left[static_cast<std::size_t>(n)];
            double r = in.right[static_cast<std::size_t>(n)];
            fx->process(l, r, 2);
            fx->processDownsampled(l, r, 2);
            checksum += l + r;
        }
        processingSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(checksum);
    }

    const double framesProcessed = static_cast<double>(kFrames) * static_cast<double>(state.iterations());
    state.counters["ns_per_frame"] = processingSeconds * 1e9 / framesProcessed;
    state.counters["realtime_x"] = framesProcessed / kRate / processingSeconds;
}
} // namespace

BENCHMARK(BM_EngineDrumLoop48k)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
