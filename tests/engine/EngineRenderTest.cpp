// Offline renders through the whole engine, set up as the processor's first block
// leaves it.

#include "AudioDevEffect.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using engine_test::fromDb;
using engine_test::toDb;

namespace
{
constexpr double kHalfPi = engine_test::kTwoPi / 4;

// Detector-chain gain (dB) of the engine's compressor at a frequency.
double detectorGainDb(const KXComp& c, double frequency, double rate)
{
    double dB = 0;
    for (const auto* f : { &c.detectorShelf, &c.hiPreserveFilter, &c.loPreserveFilter, &c.tiltLowShelf, &c.tiltHighShelf })
        dB += engine_test::magnitudeDb(f->channels[0].coefficients, frequency, rate);
    return dB;
}
} // namespace

TEST(EngineRender, StepToASteadyToneSettlesOnTheStaticGainReduction)
{
    constexpr double rate = 44100, tone = 1000, amplitude = 0.5;
    auto fx = std::make_unique<AudioDevEffect>();
    engine_test::setUpLikeProcessor(*fx); // every parameter at its default

    // Defaults: amount 50 % -> threshold -36 dB; ratio 12 -> slope 11/12; autogain 60 %
    // (0.62) -> make-up 8.2593 dB; attack 23 ms; release 80 ms.
    const double thr = -36, slope = 11.0 / 12.0;

    // Half a second of silence: crossfades and smoothers settle, and nothing is reduced.
    long n = 0;
    for (; n < 22050; ++n)
    {
        double l = 0, r = 0;
        engine_test::processFrame(*fx, l, r);
        ASSERT_EQ(fx->compressor.grMeterDb, 0.0);
    }
    EXPECT_NEAR(fx->compressor.makeupDb, 8.2593, 1e-4);

    // A quadrature pair (sine left, cosine right): the detector's mean of |L| and |R|
    // stays within 3 dB, between A|H|/2 and A|H|/sqrt(2), so the static reduction is
    // bounded on both sides.
    const double levelLo = toDb(amplitude / 2) + detectorGainDb(fx->compressor, tone, rate);
    const double levelHi = levelLo + toDb(std::sqrt(2.0));
    const double grLo = (levelLo - thr) * slope, grHi = (levelHi - thr) * slope;

    const double attackCoefficient = fx->compressor.envelope.attackCoefficient;
    double grMin = 1e9, grMax = -1e9, outPeak = 0;
    for (long k = 0; k < 44100; ++k, ++n)
    {
        double l = engine_test::sine(amplitude, tone, rate, k);
        double r = engine_test::sine(amplitude, tone, rate, k, kHalfPi);
        engine_test::processFrame(*fx, l, r);

        // The envelope rises with the attack time constant toward a reduction between the
        // two static bounds (with a little slack for the detector filters' own onset).
        const double env = fx->compressor.envelope.state;
        const double rise = 1 - std::pow(1 - attackCoefficient, static_cast<double>(k + 1));
        ASSERT_LE(env, grHi * rise + 0.3) << k;
        ASSERT_GE(env, grLo * rise - 0.3) << k;
        if (k == 1014) // one attack time constant, 23 ms
        {
            EXPECT_NEAR(env / ((grLo + grHi) / 2), 1 - std::exp(-1.0), 0.07);
        }
        if (k > 22050) // the last half second
        {
            grMin = std::min(grMin, -fx->compressor.grMeterDb);
            grMax = std::max(grMax, -fx->compressor.grMeterDb);
            outPeak = std::max(outPeak, std::fabs(l));
        }
    }

    EXPECT_GT(grMin, grLo);
    EXPECT_LT(grMax, grHi);
    EXPECT_LT(grMax - grMin, 0.5) << "a steady reduction, not a pumping one";
    EXPECT_NEAR(fx->getGainReductionValue(), std::sqrt(0.5) * std::min(grMax, 28.0) / 28, 0.02);

    // Half dry, half compressed: the compressed half is 8.26 - ~22 dB, about 14 dB down.
    EXPECT_GT(outPeak, amplitude * 0.5);
    EXPECT_LT(outPeak, amplitude * (0.5 + 0.5 * fromDb(8.2593 - grLo)) * 1.1);
    EXPECT_LT(fx->getMaxValue(0), -0.5 * grLo + 0.01);
    EXPECT_NEAR(fx->getMaxValue(0), -0.5 * grMax, 0.5);
}

TEST(EngineRender, NoGainReductionWhileTheRatioGlidesUpOnAQuietTone)
{
    // Fresh engine, ratio 2:1, fastest attack, slowest release: a tone well below the
    // threshold must not be reduced at any moment, the first samples included.
    engine_test::Parameters p;
    p.ratio = 2;
    p.attack = 1;
    p.release = 1000;
    auto fx = std::make_unique<AudioDevEffect>();
    engine_test::setUpLikeProcessor(*fx, p);

    for (long n = 0; n < 44100; ++n)
    {
        double l = engine_test::sine(fromDb(-45), 440, 44100, n), r = l;
        engine_test::processFrame(*fx, l, r);
        ASSERT_EQ(fx->compressor.grMeterDb, 0.0) << "sample " << n;
        ASSERT_EQ(fx->getGainReductionValue(), 0.0f) << "sample " << n;
    }
}

TEST(EngineRender, LowHostRatesStayFiniteAtEveryPreserveSetting)
{
    // At 22.05 and 32 kHz the upper preserve corners and the 10 kHz shape shelf lie
    // at or above Nyquist.
    const float hiSettings[] = { 635, 1000, 3563.7f, 8000, 10000, 11000, 12000, 15000, 16000, 19000, 20000 };
    const float loSettings[] = { 20, 112.69f, 400, 635 };
    for (double rate : { 22050.0, 32000.0 })
        for (int factor : { 1, 2 })
            for (float hi : hiSettings)
                for (float lo : loSettings)
                {
                    SCOPED_TRACE(testing::Message() << rate << " Hz x" << factor << ", lo " << lo << ", hi " << hi);
                    engine_test::Parameters p;
                    p.hiPreserve = hi;
                    p.loPreserve = lo;
                    p.shape = 100;
                    p.tilt = hi > 10000 ? 100.0f : -100.0f;
                    auto fx = std::make_unique<AudioDevEffect>();
                    engine_test::setUpLikeProcessor(*fx, p, rate, factor);

                    engine_test::Noise noise;
                    bool finite = true;
                    for (long n = 0; n < 4000 && finite; ++n)
                    {
                        double l = 0.9 * noise.next(), r = 0.9 * noise.next();
                        for (int k = 0; k < factor; ++k)
                        {
                            double ol = l, orr = r;
                            fx->process(ol, orr, 2);
                            l = ol;
                            r = orr;
                        }
                        fx->processDownsampled(l, r, 2);
                        finite = std::isfinite(l) && std::isfinite(r) && std::isfinite(fx->compressor.grMeterDb);
                    }
                    EXPECT_TRUE(finite);
                    EXPECT_LT(fx->compressor.envelope.state, 60.0);
                }
}
