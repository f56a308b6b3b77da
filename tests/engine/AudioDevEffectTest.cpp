/*
 * Checks AudioDevEffect through its two per-sample stages: process runs the oversampled part
 * (compressor, shape shelves, punch, dry/wet mix and bypass crossfade), and processDownsampled
 * runs the base-rate part (ceiling limiter, output gain and mute, output meters). init prepares
 * only the oversampled parts and initDownsampled only the base-rate ones, so a host-like engine
 * needs both calls. Tests either build an engine through engine_test::setUpLikeProcessor or set
 * public members directly. They compare sample pairs, smoother coefficients, follower states and
 * meter getters against values derived from dB conversions and a 1 % settling rule: a coefficient
 * 1 - exp(-4.605 / N) covers 99 % of a step in N samples.
 */
#include "AudioDevEffect.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using AudioDev::FilterIIR::BiquadRBJ;
using engine_test::fromDb;
using engine_test::toDb;
namespace handlers = engine_test::handlers;

namespace
{
constexpr double kRate = 44100.0;

std::unique_ptr<AudioDevEffect> makeEngine(const engine_test::Parameters& p = {}, double rate = kRate)
{
    auto fx = std::make_unique<AudioDevEffect>();
    // setUpLikeProcessor applies the given Parameters and rate; the returned unique_ptr owns the
    // engine.
    engine_test::setUpLikeProcessor(*fx, p, rate);
    return fx;
}

// Runs the oversampled stage on a pair and returns it.
std::pair<double, double> processed(AudioDevEffect& fx, double l, double r, int numChannels = 2)
{
    // process rewrites l and r in place, so returning the pair lets one EXPECT_EQ compare both
    // channels.
    fx.process(l, r, numChannels);
    return { l, r };
}

std::pair<double, double> downsampled(AudioDevEffect& fx, double l, double r, int numChannels = 2)
{
    // Same as processed, for the base-rate stage.
    fx.processDownsampled(l, r, numChannels);
    return { l, r };
}
} // namespace

TEST(AudioDevEffectConstruction, MeterValuesBeforeTheFirstBlock)
{
    AudioDevEffect fx;
    // Index 1, the held output peak, starts at the -96 dB floor. Index 0, the held gain reduction
    // scaled by dryWet, starts at 0.
    EXPECT_EQ(fx.getMaxValue(1), -96.0f);
    EXPECT_EQ(fx.getMaxValue(0), 0.0f);
    // outputLevelDb starts at -48, the bottom of the 1 - level / -48 gradient scale, so the
    // gradient reads 0.
    EXPECT_EQ(fx.getGradientValue(), 0.0f);
    EXPECT_EQ(fx.getMinMaxValue(), 0.5f);
    EXPECT_EQ(fx.getDryWetValue(), 0.5f);
    EXPECT_EQ(fx.getGainReductionValue(), 0.0f);
}

TEST(AudioDevEffectConstruction, Members)
{
    AudioDevEffect fx;
    EXPECT_FALSE(fx.solo);
    EXPECT_TRUE(fx.active);
    EXPECT_EQ(fx.dryWet, 0.5);
    EXPECT_EQ(fx.amount, 0.5);
    EXPECT_EQ(fx.outputGain, 1);
    EXPECT_FALSE(fx.outputMuted);
    EXPECT_EQ(fx.outputLevelDb.load(), -48);
    EXPECT_TRUE(fx.limiterEnabled);
    EXPECT_EQ(fx.punchDepth, 1);
    EXPECT_EQ(fx.punchCompensation, 1);
    EXPECT_EQ(fx.outputFloorDb, -48);
    // fromDb(-48); likewise the -96 dB floors below are fromDb(-96) = 1.5849e-05.
    EXPECT_EQ(fx.outputFloorLinear, 0.003981071705534973);
    EXPECT_EQ(fx.limiterFloorDb, -96);
    EXPECT_EQ(fx.limiterFloorLinear, 1.584893192461114e-05);
    EXPECT_EQ(fx.punchFloorDb, -96);
    EXPECT_EQ(fx.punchFloorLinear, 1.584893192461114e-05);

    struct Smoother
    {
        const AudioDev::Smoothing::SmootherGeneric<double>& s;
        double timeMs, coefficient, current, previous;
    };
    // 1 - exp(-4.605 / 882): 20 ms at 44.1 kHz is 882 samples.
    const double c20 = 0.005207482243159367;
    // limiterEnableSmoother has coefficient 1, so it jumps straight to its target until
    // initDownsampled gives it its 500 ms time.
    const Smoother smoothers[] = {
        { fx.mixSmoother, 20, c20, 0, 1 },           { fx.bypassFade, 20, c20, 0, 1 },
        { fx.bypassFadeDownsampled, 20, c20, 0, 1 }, { fx.outputGainSmoother, 20, c20, 1, -1 },
        { fx.limiterEnableSmoother, 500, 1, 0, -1 }, { fx.punchCompensationSmoother, 20, c20, 1, -1 },
    };
    for (const auto& s : smoothers)
    {
        EXPECT_EQ(s.s.timeMs, s.timeMs);
        EXPECT_DOUBLE_EQ(s.s.coefficient, s.coefficient);
        EXPECT_EQ(s.s.current, s.current);
        EXPECT_EQ(s.s.previous, s.previous);
    }

    struct Follower
    {
        const AudioDev::Smoothing::AttackReleaseSmoother& f;
        double attackMs, releaseMs, state, logResidual;
    };
    const Follower followers[] = {
        { fx.outputMeter, 0, 6000, -48, -4.605 },
        { fx.limiter, 0, 100, 0, -4.605 },
        { fx.punchFastFollower, 0, 100, 0, -1.00239343 },
        { fx.punchSlowFollower, 10, 100, 0, -1.00239343 },
    };
    for (const auto& f : followers)
    {
        EXPECT_EQ(f.f.sampleRate, 44100);
        EXPECT_EQ(f.f.attackMs, f.attackMs);
        EXPECT_EQ(f.f.releaseMs, f.releaseMs);
        EXPECT_EQ(f.f.state, f.state);
        EXPECT_EQ(f.f.logResidual, f.logResidual);
    }
    // 100 ms release at 44.1 kHz is 4410 samples: 1 - exp(-4.605 / 4410) ≈ 0.0010437.
    EXPECT_DOUBLE_EQ(fx.limiter.releaseCoefficient, 0.0010436726815038488);

    // Both shape shelves start at +3 dB and q 1: a type 2 high shelf at 10 kHz and a type 1 low
    // shelf at 100 Hz.
    EXPECT_EQ(fx.shapeHighShelf.channels[0].coefficients, BiquadRBJ::calcCoeffs(2, 10000, 1, 3, 44100));
    EXPECT_EQ(fx.shapeLowShelf.channels[1].coefficients, BiquadRBJ::calcCoeffs(1, 100, 1, 3, 44100));
    EXPECT_EQ(fx.grMaxDetector.heldValue, 0);
    EXPECT_EQ(fx.outputMaxDetector.heldValue, -96);
}

TEST(AudioDevEffectMeters, GettersScaleAndClamp)
{
    AudioDevEffect fx;
    GainMeteringDataSource& gain = fx;
    GradientMeteringDataSource& gradient = fx;
    MaxPeakMeter::DataSource& peaks = fx;

    struct GainCase
    {
        double grMeterDb, dryWet;
        float expected;
    };
    // Full-wet -14 dB reads 0.5 and -40 dB clamps at 1. A quarter-wet -28 dB reads the same 0.5,
    // and no reduction or zero wet reads 0.
    const GainCase gainCases[] = { { -14, 1, 0.5f }, { -40, 1, 1.0f }, { -28, 0.25, 0.5f }, { 0, 1, 0.0f }, { -7, 0, 0.0f } };
    for (const auto& c : gainCases)
    {
        fx.compressor.grMeterDb = c.grMeterDb;
        fx.dryWet = c.dryWet;
        EXPECT_FLOAT_EQ(gain.getGainReductionValue(), c.expected) << c.grMeterDb << " dB at wet " << c.dryWet;
        EXPECT_EQ(gain.getDryWetValue(), static_cast<float>(c.dryWet));
        EXPECT_EQ(gradient.getDryWetValueGradient(), static_cast<float>(c.dryWet));
    }

    // getGradientValue is 1 - level / -48, clamped to [0, 1]: -12 dB gives 1 - 0.25 = 0.75, and +3
    // dB clamps to 1.
    const std::pair<double, float> gradientCases[] = { { -24, 0.5f }, { 3, 1.0f }, { 0, 1.0f }, { -48, 0.0f }, { -12, 0.75f } };
    for (const auto& [levelDb, expected] : gradientCases)
    {
        fx.outputLevelDb = levelDb;
        EXPECT_FLOAT_EQ(gradient.getGradientValue(), expected) << levelDb;
    }

    fx.amount = 0.8;
    EXPECT_FLOAT_EQ(gradient.getMinMaxValue(), 0.8f);

    fx.grMaxDetector.heldValue = -12;
    fx.outputMaxDetector.heldValue = 2.5;
    fx.dryWet = 0.5;
    // Index 0 is the held gain reduction times dryWet: -12 × 0.5 = -6. Index 1 is the held output
    // peak, and any other index reads 0.
    EXPECT_EQ(peaks.getMaxValue(0), -6.0f);
    EXPECT_EQ(peaks.getMaxValue(1), 2.5f);
    EXPECT_EQ(peaks.getMaxValue(2), 0.0f);
    EXPECT_EQ(peaks.getMaxValue(-1), 0.0f);
}

TEST(AudioDevEffectPrepare, RatesReachTheirPathsOnly)
{
    AudioDevEffect fx;
    fx.init(192000);
    // Even at 192 kHz the oversampled crossfade keeps its construction coefficient, 20 ms counted
    // at 44.1 kHz.
    EXPECT_DOUBLE_EQ(fx.bypassFade.coefficient, 0.005207482243159367) << "the oversampled crossfade keeps its 44.1 kHz time";
    // 20 ms at 192 kHz is 3840 samples.
    EXPECT_DOUBLE_EQ(fx.mixSmoother.coefficient, 1 - std::exp(-4.605 / 3840));
    EXPECT_DOUBLE_EQ(fx.punchCompensationSmoother.coefficient, 1 - std::exp(-4.605 / 3840));
    EXPECT_EQ(fx.compressor.detectorShelf.sampleRate, 192000);
    EXPECT_EQ(fx.shapeHighShelf.sampleRate, 192000);
    EXPECT_EQ(fx.shapeLowShelf.sampleRate, 192000);
    EXPECT_EQ(fx.grMaxDetector.sampleRate, 192000);
    EXPECT_EQ(fx.punchSlowFollower.sampleRate, 192000);
    EXPECT_EQ(fx.limiter.sampleRate, 44100) << "base-rate parts wait for initDownsampled";
    EXPECT_EQ(fx.limiterEnableSmoother.coefficient, 1);

    fx.initDownsampled(48000);
    // 500 ms at 48 kHz is 24000 samples; 960 samples is 20 ms.
    EXPECT_DOUBLE_EQ(fx.limiterEnableSmoother.coefficient, 1 - std::exp(-4.605 / 24000));
    EXPECT_DOUBLE_EQ(fx.bypassFadeDownsampled.coefficient, 1 - std::exp(-4.605 / 960));
    EXPECT_DOUBLE_EQ(fx.outputGainSmoother.coefficient, 1 - std::exp(-4.605 / 960));
    EXPECT_EQ(fx.limiter.sampleRate, 48000);
    EXPECT_EQ(fx.outputMeter.sampleRate, 48000);
    EXPECT_EQ(fx.outputMaxDetector.sampleRate, 48000);
    // initDownsampled leaves the oversampled detector at the rate init gave it.
    EXPECT_EQ(fx.grMaxDetector.sampleRate, 192000);

    AudioDevEffect at44k;
    at44k.initDownsampled(44100);
    // 500 ms at 44.1 kHz is 22050 samples.
    EXPECT_DOUBLE_EQ(at44k.limiterEnableSmoother.coefficient, 0.00020882173112146685);
}

TEST(AudioDevEffectPrepare, PreparingClearsFiltersButKeepsSmoothedValuesAndMeters)
{
    auto fx = makeEngine();
    // 0.1 s of a 200 Hz tone fills the filter memories and moves smoothers, meters and followers
    // away from their defaults.
    for (long n = 0; n < 4410; ++n)
    {
        double l = engine_test::sine(0.7, 200, kRate, n), r = 0.2;
        engine_test::processFrame(*fx, l, r);
    }
    const double mix = fx->mixSmoother.current, fade = fx->bypassFade.current, limitOn = fx->limiterEnableSmoother.current;
    const double level = fx->outputLevelDb, grHeld = fx->grMaxDetector.heldValue, punch = fx->punchSlowFollower.state;
    // Precondition: the shelf's y1 must be nonzero, or the clearing check below would pass
    // trivially.
    ASSERT_NE(fx->shapeLowShelf.channels[0].state[2], 0.0);

    // Re-preparing at new rates must zero every biquad's memory but carry smoothed values, meters
    // and follower states over unchanged.
    fx->init(88200);
    fx->initDownsampled(44100);
    EXPECT_EQ(fx->shapeLowShelf.channels[0].state, (std::array<double, 4> {}));
    EXPECT_EQ(fx->shapeHighShelf.channels[1].state, (std::array<double, 4> {}));
    EXPECT_EQ(fx->compressor.tiltHighShelf.channels[0].state, (std::array<double, 4> {}));
    EXPECT_EQ(fx->mixSmoother.current, mix);
    EXPECT_EQ(fx->bypassFade.current, fade);
    EXPECT_EQ(fx->limiterEnableSmoother.current, limitOn);
    EXPECT_EQ(fx->outputLevelDb.load(), level);
    EXPECT_EQ(fx->grMaxDetector.heldValue, grHeld);
    EXPECT_EQ(fx->punchSlowFollower.state, punch);
}

// A default engine that has run long enough for every crossfade and smoother to settle.
class SettledEngine : public testing::Test
{
protected:
    void SetUp() override
    {
        fx = makeEngine();
        settle();
    }

    void settle()
    {
        // The loop is bounded at 5 s. Settling is tested with exact equality, so each smoother
        // must snap onto its target, not only approach it.
        for (long n = 0; n < 5 * 44100 && ! settled(); ++n)
        {
            double l = 0, r = 0;
            engine_test::processFrame(*fx, l, r);
        }
        ASSERT_TRUE(settled());
    }

    bool settled() const
    {
        return fx->bypassFade.current == 1 && fx->bypassFadeDownsampled.current == 1 && fx->mixSmoother.current == fx->dryWet
               && fx->limiterEnableSmoother.current == 1 && fx->outputGainSmoother.current == fx->outputGain
               && fx->compressor.amountSmoother.current == fx->compressor.amount;
    }

    std::unique_ptr<AudioDevEffect> fx;
};

// A settled engine running the bypass fade to completion.
TEST_F(SettledEngine, BypassFadesOutWhileRunningThenLeavesEverythingAlone)
{
    // Without a gain change the base-rate output would equal its input, and the fade would leave
    // no trace to detect.
    handlers::output(*fx, -20.0f); // makes the processed base-rate path tell from the untouched one
    settle();
    for (long n = 0; n < 4410; ++n)
    {
        double l = engine_test::sine(0.5, 300, kRate, n), r = -l;
        engine_test::processFrame(*fx, l, r);
    }

    fx->active = false;
    long n = 4410;
    bool outputDiffered = false;
    // Runs until both crossfades reach exactly 0.
    for (; fx->bypassFade.current != 0 || fx->bypassFadeDownsampled.current != 0; ++n)
    {
        ASSERT_LT(n, 10 * 44100); // toward 0 the fade only snaps once its tail has died away
        const double x = engine_test::sine(0.5, 300, kRate, n);
        double l = x, r = -x;
        engine_test::processFrame(*fx, l, r);
        // Any output differing from its input proves the engine still processes while it fades
        // out.
        outputDiffered = outputDiffered || l != x;
    }
    EXPECT_TRUE(outputDiffered) << "the engine keeps running during the fade";

    // Snapshot of detector, limiter, meter and punch states once fully bypassed; none may move
    // while bypassed.
    const double gr = fx->compressor.grMeterDb, env = fx->compressor.envelope.state;
    const double limiter = fx->limiter.state, meter = fx->outputLevelDb, punch = fx->punchFastFollower.state;
    for (int i = 0; i < 1000; ++i, ++n)
    {
        const double x = engine_test::sine(1.5, 300, kRate, n);
        // At amplitude 1.5 the limiter and compressor would react if they ran, yet both stages
        // must return the input exactly.
        EXPECT_EQ(processed(*fx, x, 0.25), std::make_pair(x, 0.25));
        EXPECT_EQ(downsampled(*fx, x, 0.25), std::make_pair(x, 0.25));
    }
    EXPECT_EQ(fx->compressor.grMeterDb, gr);
    EXPECT_EQ(fx->compressor.envelope.state, env);
    EXPECT_EQ(fx->limiter.state, limiter);
    EXPECT_EQ(fx->outputLevelDb.load(), meter);
    EXPECT_EQ(fx->punchFastFollower.state, punch);

    // Back on: the processed signal fades in from the stored states.
    fx->active = true;
    // The first oversampled sample after reactivation is still almost all input, as the fade has
    // just left 0.
    const auto first = processed(*fx, 0.5, 0.5);
    EXPECT_GT(fx->bypassFade.current, 0.0);
    EXPECT_LT(fx->bypassFade.current, 0.01);
    EXPECT_NEAR(first.first, 0.5, 0.05);
    const double b = fx->bypassFadeDownsampled.coefficient;
    const auto firstBase = downsampled(*fx, 0.5, 0.5);
    // One base-rate fade step from 0 moves by coefficient b, mixing b of the -20 dB processed
    // signal with 1 - b of the raw input.
    EXPECT_NEAR(firstBase.first, 0.5 * (1 - b) + 0.5 * fromDb(-20) * b, 1e-12);
}

TEST(AudioDevEffectPaths, MonoUsesTheLeftSampleAsTheRightInput)
{
    auto mono = makeEngine();
    auto stereo = makeEngine();
    engine_test::Noise noise;
    for (long n = 0; n < 8820; ++n)
    {
        const double l = engine_test::sine(0.6, 150, kRate, n), r = noise.next();
        // The mono engine gets noise as its right input and channel count 1; the stereo engine
        // gets the left sample on both sides.
        const auto a = processed(*mono, l, r, 1);
        const auto b = processed(*stereo, l, l, 2);
        // Weight of the raw input in the bypass crossfade; it is 0 once the fade is complete.
        const double dryShare = 1.0 - mono->bypassFade.current;
        ASSERT_EQ(a.first, b.first) << n;
        // Only the untouched share of the crossfade carries the real right sample.
        ASSERT_NEAR(a.second - r * dryShare, b.second - l * dryShare, 1e-12) << n;
        if (dryShare == 0.0)
        {
            ASSERT_EQ(a.second, b.second) << n;
        }
    }
    // By 0.2 s the fade-in has finished.
    EXPECT_EQ(mono->bypassFade.current, 1.0);
    EXPECT_EQ(mono->compressor.grMeterDb, stereo->compressor.grMeterDb);
}

TEST(AudioDevEffectPaths, BaseRateStageIgnoresTheChannelCount)
{
    auto one = makeEngine();
    auto two = makeEngine();
    for (long n = 0; n < 8820; ++n)
    {
        const double l = engine_test::sine(1.3, 90, kRate, n);
        // With a silent right input, channel counts 1 and 2 must give identical pairs on every
        // sample.
        ASSERT_EQ(downsampled(*one, l, 0.0, 1), downsampled(*two, l, 0.0, 2)) << n;
    }
    EXPECT_EQ(one->outputLevelDb.load(), two->outputLevelDb.load());
}

TEST(AudioDevEffectPaths, SoloPlaysTheWetSignalWhateverTheMix)
{
    engine_test::Parameters soloDry;
    soloDry.solo = true;
    soloDry.dryWet = 0;
    engine_test::Parameters allWet;
    // Parameters take dryWet in percent, 100 meaning all wet.
    allWet.dryWet = 100;
    engine_test::Parameters allDry;
    allDry.dryWet = 0;

    auto a = makeEngine(soloDry), b = makeEngine(allWet), dry = makeEngine(allDry);
    for (long n = 0; n < 8820; ++n)
    {
        const double l = engine_test::sine(0.4, 220, kRate, n), r = engine_test::sine(0.3, 330, kRate, n);
        // Solo at 0 % mix must match 100 % mix exactly, sample for sample.
        ASSERT_EQ(processed(*a, l, r), processed(*b, l, r)) << n;
        const auto d = processed(*dry, l, r);
        // At 0 % mix without solo the input passes through to within rounding.
        ASSERT_NEAR(d.first, l, 1e-15) << n;
        ASSERT_NEAR(d.second, r, 1e-15) << n;
    }
}

TEST(AudioDevEffectPaths, PunchRaisesOnsetsAndSettlesOnSteadyLevels)
{
    // Two engines that differ only in punch depth (the fixed compensation is left at 1 to
    // isolate the boost), both playing the wet signal alone.
    engine_test::Parameters p;
    p.solo = true;
    auto plain = makeEngine(p);
    auto punchy = makeEngine(p);
    // Depth is set on the member directly, so punchCompensation stays at 1.
    punchy->punchDepth = 0.6;
    for (int n = 0; n < 22050; ++n) // settle on silence
    {
        processed(*plain, 0, 0);
        processed(*punchy, 0, 0);
    }

    auto boostDb = [&](double l, double r) {
        const auto a = processed(*plain, l, r);
        const auto b = processed(*punchy, l, r);
        // Ratio of the two left outputs in dB; the engines differ only in punch depth.
        return toDb(std::fabs(b.first / a.first));
    };

    // Step from silence to a steady tone.
    double onsetBoost = 0, lateMin = 100, lateMax = -100;
    for (long n = 1; n < 22050; ++n)
    {
        const double x = engine_test::sine(0.1, 1000, kRate, n, 0.3);
        const double b = boostDb(x, x);
        // The first 44 samples, about 1 ms after the onset.
        if (n < 44)
            onsetBoost = std::max(onsetBoost, b);
        // Past 17640 samples (0.4 s), once the followers have mostly converged.
        if (n > 17640)
        {
            lateMin = std::min(lateMin, b);
            lateMax = std::max(lateMax, b);
        }
    }
    EXPECT_GT(onsetBoost, 6.0);
    EXPECT_GT(lateMin, 0.0) << "a small boost remains on a steady tone";
    EXPECT_LT(lateMax, 3.0);

    // A constant level: both followers meet and the boost goes away.
    for (int n = 0; n < 88200; ++n)
        boostDb(0.05, 0.05);
    // After 2 s of the constant 0.05, the boost is gone to within 1e-6 dB.
    EXPECT_NEAR(boostDb(0.05, 0.05), 0.0, 1e-6);

    // The fixed compensation (5 dB at punch 100 %) scales the wet part alone.
    engine_test::Parameters full = p;
    full.punch = 100;
    auto compensated = makeEngine(full);
    EXPECT_DOUBLE_EQ(compensated->punchDepth, 0.6);
    // fromDb(-5) ≈ 0.5623, from the 5 dB compensation at punch 100 %.
    EXPECT_DOUBLE_EQ(compensated->punchCompensation, 0.5623413251903491);
    compensated->punchDepth = 0; // isolate the compensation from the boost
    auto uncompensated = makeEngine(p);
    for (long n = 0; n < 22050; ++n)
    {
        const double x = engine_test::sine(0.2, 700, kRate, n);
        const auto a = processed(*compensated, x, x);
        const auto b = processed(*uncompensated, x, x);
        if (n > 17640)
        {
            // In solo the output is the wet part alone, so the whole output scales by the
            // compensation.
            ASSERT_NEAR(a.first, 0.5623413251903491 * b.first, 1e-12) << n;
        }
    }

    // At depth 0 the followers have no say at all.
    auto other = makeEngine(p);
    // Follower states far apart from each other and from a fresh engine, which depth 0 must
    // ignore.
    other->punchFastFollower.state = 0.9;
    other->punchSlowFollower.state = 1e-4;
    auto reference = makeEngine(p);
    for (long n = 0; n < 4410; ++n)
    {
        const double x = engine_test::sine(0.3, 500, kRate, n);
        ASSERT_EQ(processed(*other, x, -x), processed(*reference, x, -x)) << n;
    }
}

TEST_F(SettledEngine, CeilingLimiterHoldsPeaksAtMinusPointOneDb)
{
    // fromDb(-0.1) ≈ 0.98855.
    const double ceiling = fromDb(-0.1);
    struct Case
    {
        double left, right, expectedLeft, expectedRight;
    };
    // The gain comes from the larger of |L| and |R| and is applied to both: for -2 and 0.5 each
    // side is multiplied by ceiling / 2.
    const Case cases[] = {
        { 1.0, 0.2, ceiling, 0.2 * ceiling },
        { -2.0, 0.5, -ceiling, 0.25 * ceiling },
        { 0.3, -1.5, 0.2 * ceiling, -ceiling },
        { 1.2, 0.0, ceiling, 0.0 },                        // mono: the left sample alone
        { fromDb(-0.2), -fromDb(-0.2), fromDb(-0.2), -fromDb(-0.2) }, // below the ceiling: untouched
        { 0.5, 0.25, 0.5, 0.25 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.left << ", " << c.right);
        // Clears any reduction left over from the previous case.
        fx->limiter.state = 0;
        const auto y = downsampled(*fx, c.left, c.right);
        EXPECT_NEAR(y.first, c.expectedLeft, 1e-12);
        EXPECT_NEAR(y.second, c.expectedRight, 1e-12);
    }

    // Recovery: the reduction decays to 1 % in 100 ms.
    fx->limiter.state = 0;
    downsampled(*fx, 2.0, 2.0);
    const double over = fx->limiter.state;
    // The limiter state holds the reduction in dB: toDb(2) + 0.1 ≈ 6.12 dB.
    EXPECT_NEAR(over, toDb(2.0) + 0.1, 1e-12);
    for (int n = 0; n < 4410; ++n)
        downsampled(*fx, 0.01, 0.01);
    // 4410 samples is 100 ms, and exp(-4.605) ≈ 0.01.
    EXPECT_NEAR(fx->limiter.state / over, std::exp(-4.605), 1e-9);
}

TEST_F(SettledEngine, OutputGainComesAfterTheLimiterAndMutesAtTheBottom)
{
    handlers::output(*fx, 6.0f);
    settle();
    const auto loud = downsampled(*fx, 1.0, 0.1);
    // The limiter brings 1.0 to the ceiling, then +6 dB of gain gives 5.9 dB.
    EXPECT_NEAR(loud.first, fromDb(6.0 - 0.1), 1e-9) << "peaks may exceed the ceiling after the gain";

    handlers::output(*fx, -31.9f);
    // -31.9 dB is still audible; -32 dB is where muting begins.
    EXPECT_FALSE(fx->outputMuted);
    EXPECT_DOUBLE_EQ(fx->outputGain, fromDb(-31.9f));
    settle();
    fx->limiter.state = 0;
    EXPECT_DOUBLE_EQ(downsampled(*fx, 0.5, -0.5).first, 0.5 * fromDb(-31.9f));

    handlers::output(*fx, -32.0f);
    EXPECT_TRUE(fx->outputMuted);
    // The gain field still holds fromDb(-32) while muted; the mute fade alone takes the output to
    // exact zero.
    EXPECT_DOUBLE_EQ(fx->outputGain, fromDb(-32.0));
    int n = 0;
    double y = 1;
    for (; n < 10 * 44100 && y != 0.0; ++n)
        y = downsampled(*fx, 0.5, 0.5).first;
    EXPECT_EQ(y, 0.0) << "the mute lands exactly on silence";
    // 882 samples is 20 ms at 44.1 kHz.
    EXPECT_GT(n, 882) << "after a 20 ms fade";
}

TEST_F(SettledEngine, OutputMetersFollowTheBaseRateOutput)
{
    struct Case
    {
        double left, right, expectedDb;
    };
    // Level = mean of |L| and |R|; the display value sits 6 dB below it.
    const Case cases[] = { { 0.3, -0.1, toDb(0.2) }, { 0.5, 0.0, toDb(0.25) }, { 0.5, 0.5, toDb(0.5) } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.left << ", " << c.right);
        // Resets the hold so each case's rise registers on its own.
        fx->outputMaxDetector.heldValue = -96;
        downsampled(*fx, c.left, c.right);
        EXPECT_NEAR(fx->outputMaxDetector.heldValue, c.expectedDb, 1e-12);
        EXPECT_NEAR(fx->getMaxValue(1), c.expectedDb, 1e-5);
        // The level rises instantly to 6 dB below the held peak value.
        EXPECT_NEAR(fx->outputLevelDb.load(), c.expectedDb - 6.0, 1e-12) << "instant rise";
    }

    // Silence: the level falls to 1 % of its distance to -48 dB in 6 s and stops there;
    // the peak hold lets go one second after the last rise.
    fx->outputMaxDetector.heldValue = -96;
    downsampled(*fx, 0.5, 0.5);
    const double start = fx->outputLevelDb;
    long silent = 0;
    auto silence = [&](long samples) {
        for (long n = 0; n < samples; ++n, ++silent)
            downsampled(*fx, 0.0, 0.0);
    };
    // After the rising sample, 44098 silent samples keep the hold. The next one releases it, 44100
    // samples counting the rise.
    silence(44098);
    EXPECT_NEAR(fx->getMaxValue(1), toDb(0.5), 1e-5);
    silence(1);
    EXPECT_EQ(fx->getMaxValue(1), -96.0f);
    // Tops the silence up to exactly 6 s.
    silence(6 * 44100 - silent);
    EXPECT_NEAR(fx->outputLevelDb.load(), -48 + (start + 48) * std::exp(-4.605), 1e-9);
    EXPECT_NEAR(fx->getGradientValue(), 1 - fx->outputLevelDb.load() / -48, 1e-6);
    silence(60 * 44100);
    // The fall stops at -48 dB and never goes below it.
    EXPECT_GE(fx->outputLevelDb.load(), -48);
    EXPECT_NEAR(fx->outputLevelDb.load(), -48, 1e-9);
}
