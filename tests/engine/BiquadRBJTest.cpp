#include "BiquadRBJ.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using AudioDev::FilterIIR::BiquadRBJ;
using engine_test::magnitude;
using engine_test::magnitudeDb;

namespace
{
constexpr double kRate = 44100.0;

// One landmark: design parameters, a probe frequency and the dB level expected there, checked to
// 2e-5 dB.
struct ResponseCase
{
    const char* name;
    int type;
    double f0, q, gainDb;
    double probeHz;
    double expectedDb;
};

// Frequency-response landmarks of every filter kind: shelf plateaus and their half-gain
// corner, peak and pass-band gains, and the quality Qe that the low-pass, high-pass and
// constant-skirt band-pass show at their corner (0.66667 for q 0.5, 1.41421 for q 1).
const ResponseCase kResponses[] = {
    { "peak at centre", 0, 1000, 1, 6, 1000, 6 },
    { "peak far below", 0, 1000, 1, 6, 1, 0 },
    { "low shelf plateau", 1, 250, 1, -6, 0, -6 },
    { "low shelf corner", 1, 250, 1, -6, 250, -3 },
    { "low shelf top", 1, 250, 1, -6, kRate / 2, 0 },
    { "high shelf plateau", 2, 10000, 1, 3, kRate / 2, 3 },
    { "high shelf corner", 2, 10000, 1, 3, 10000, 1.5 },
    { "high shelf bottom", 2, 10000, 1, 3, 0, 0 },
    { "low-pass DC", 3, 1000, 0.5, 0, 0, 0 },
    { "low-pass corner q 0.5", 3, 1000, 0.5, 0, 1000, 20 * std::log10(0.6666667) },
    { "low-pass corner q 1", 3, 1000, 1, 0, 1000, 20 * std::log10(1.4142136) },
    { "high-pass top", 4, 635, 0.5, 0, kRate / 2, 0 },
    { "high-pass corner", 4, 635, 0.5, 0, 635, 20 * std::log10(0.6666667) },
    { "band-pass 0 dB peak", 5, 2000, 1, 0, 2000, 0 },
    { "band-pass Qe peak", 6, 2000, 1, 0, 2000, 20 * std::log10(1.4142136) },
};
} // namespace

TEST(BiquadRBJ, ResponseLandmarksOfEveryType)
{
    for (const auto& c : kResponses)
    {
        SCOPED_TRACE(c.name);
        const auto coeffs = BiquadRBJ::calcCoeffs(c.type, c.f0, c.q, c.gainDb, kRate);
        EXPECT_NEAR(magnitudeDb(coeffs, c.probeHz, kRate), c.expectedDb, 2e-5);
    }
}

TEST(BiquadRBJ, ZeroAtTheStopBandEnds)
{
    // The low-pass must be silent at Nyquist; the high-pass and 0 dB band-pass must be silent at
    // DC.
    EXPECT_LT(magnitude(BiquadRBJ::calcCoeffs(3, 1000, 0.5, 0, kRate), kRate / 2, kRate), 1e-12);
    EXPECT_LT(magnitude(BiquadRBJ::calcCoeffs(4, 20, 0.5, 0, kRate), 0, kRate), 1e-12);
    EXPECT_LT(magnitude(BiquadRBJ::calcCoeffs(5, 2000, 1, 0, kRate), 0, kRate), 1e-12);
}

TEST(BiquadRBJ, ResultKeepsRawA0FirstAndNormalisesTheRest)
{
    // Low-pass: a0 = 1 + alpha, b0 = (1 - cos w0) / 2, a1 = -2 cos w0.
    const double w0 = 1000 * 6.28318530718 / kRate;
    const double alpha = std::sin(w0) / (2 * 0.6666666666);
    const auto c = BiquadRBJ::calcCoeffs(3, 1000, 0.5, 0, kRate);
    EXPECT_NEAR(c[0], 1 + alpha, 1e-9);
    EXPECT_NEAR(c[1], -2 * std::cos(w0) / c[0], 1e-12);
    EXPECT_NEAR(c[2], (1 - alpha) / c[0], 1e-9);
    EXPECT_NEAR(c[3], (1 - std::cos(w0)) / 2 / c[0], 1e-12);
    // For the low-pass, b1 = 2 b0 and b2 = b0.
    EXPECT_DOUBLE_EQ(c[4], 2 * c[3]);
    EXPECT_DOUBLE_EQ(c[5], c[3]);
}

TEST(BiquadRBJ, ShelfSlopeControlGivesQe048116AtEveryGain)
{
    // For shelves, q 1 means S' = 0.3813559 and Qe = 0.48116; alpha, although computed
    // through the cookbook slope S, must come out as sin w0 / (2 Qe) for every gain.
    const double f0 = 635, w0 = f0 * 6.28318530718 / kRate;
    const double cs = std::cos(w0), expectedAlpha = std::sin(w0) / (2 * 0.481160);
    for (int type : { 1, 2 })
        for (double gainDb : { -9.0, -6.0, 0.0, 2.97, 9.0 })
        {
            SCOPED_TRACE(testing::Message() << "type " << type << ", gain " << gainDb);
            // A = 10^(gain / 40), as in the cookbook shelves.
            const double A = std::pow(10.0, gainDb / 40);
            const double a0 = BiquadRBJ::calcCoeffs(type, f0, 1, gainDb, kRate)[0];
            const double sign = type == 1 ? 1.0 : -1.0;
            // Inverts a0 = (A + 1) ± (A - 1) cos w0 + 2√A alpha: plus for the low shelf, minus for
            // the high shelf.
            const double alpha = (a0 - (A + 1) - sign * (A - 1) * cs) / (2 * std::sqrt(A));
            EXPECT_NEAR(alpha, expectedAlpha, 1e-5 * expectedAlpha);
        }
}

TEST(BiquadRBJ, FlatShelfPassesTheSignal)
{
    for (int type : { 1, 2 })
    {
        BiquadRBJ f(type, 635, 1, 0);
        const auto& c = f.channels[0].coefficients;
        // At 0 dB the numerator equals the denominator (b0 = 1, b1 = a1, b2 = a2), so the shelf is
        // an identity.
        EXPECT_NEAR(c[3], 1, 1e-15);
        EXPECT_NEAR(c[4], c[1], 1e-15);
        EXPECT_NEAR(c[5], c[2], 1e-15);

        engine_test::Noise noise;
        for (int n = 0; n < 2000; ++n)
        {
            const double x = noise.next();
            ASSERT_NEAR(f.processSample(0, x), x, 1e-12);
        }
    }
}

TEST(BiquadRBJ, EveryOtherTypeIsTheConstantSkirtBandPass)
{
    const auto six = BiquadRBJ::calcCoeffs(6, 3000, 1, 0, kRate);
    // Types 7, -1 and 1000 all fall outside 0 to 5 and give the constant-skirt band-pass.
    EXPECT_EQ(BiquadRBJ::calcCoeffs(7, 3000, 1, 0, kRate), six);
    EXPECT_EQ(BiquadRBJ::calcCoeffs(-1, 3000, 1, 0, kRate), six);
    EXPECT_EQ(BiquadRBJ::calcCoeffs(1000, 3000, 1, 0, kRate), six);

    // ... which is the 0 dB band-pass scaled by Qe.
    const auto five = BiquadRBJ::calcCoeffs(5, 3000, 1, 0, kRate);
    // The gains differ by the Qe of q 1 (≈ √2), while the poles stay the same.
    EXPECT_NEAR(six[3] / five[3], 1.41421, 1e-5);
    EXPECT_EQ(six[1], five[1]);
}

TEST(BiquadRBJ, GainOnlyMattersForPeakAndShelves)
{
    // Gain must not change the pass and band-pass designs, including the fallback type.
    for (int type : { 3, 4, 5, 6, -1 })
    {
        SCOPED_TRACE(type);
        EXPECT_EQ(BiquadRBJ::calcCoeffs(type, 800, 0.5, 12, kRate), BiquadRBJ::calcCoeffs(type, 800, 0.5, 0, kRate));
    }
    for (int type : { 0, 1, 2 })
    {
        SCOPED_TRACE(type);
        EXPECT_NE(BiquadRBJ::calcCoeffs(type, 800, 1, 12, kRate), BiquadRBJ::calcCoeffs(type, 800, 1, 0, kRate));
    }
}

TEST(BiquadRBJ, DirectFormOneRecursion)
{
    // y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2], per channel.
    BiquadRBJ f;
    for (auto& ch : f.channels)
        ch.coefficients = { 1, -0.5, 0.25, 0.5, 0.25, 0.125 };

    const double impulse[] = { 1, 0, 0, 0, 0 };
    const double expected[] = { 0.5, 0.5, 0.25, 0.0, -0.0625 };
    for (int n = 0; n < 5; ++n)
    {
        EXPECT_DOUBLE_EQ(f.processSample(0, impulse[n]), expected[n]) << n;
        EXPECT_EQ(f.processSample(1, 0.0), 0.0) << "the right channel has its own memory";
    }
    // State layout is x1, x2, y1, y2.
    EXPECT_EQ(f.channels[0].state[0], 0.0); // x1
    EXPECT_EQ(f.channels[0].state[2], -0.0625); // y1
    EXPECT_EQ(f.channels[0].state[3], 0.0); // y2
}

TEST(BiquadRBJ, FlushesSubnormalOutputs)
{
    BiquadRBJ f;
    for (auto& ch : f.channels)
        ch.coefficients = { 1, 0, 0, 1, 0, 0 }; // y = x

    // 1e-310 is below the smallest normal double (≈ 2.2e-308), so both the output and the stored
    // y1 become 0; 3e-308 is normal and passes.
    EXPECT_EQ(f.processSample(0, 1e-310), 0.0);
    EXPECT_EQ(f.channels[0].state[2], 0.0);
    EXPECT_EQ(f.processSample(0, -1e-310), 0.0);
    EXPECT_EQ(f.processSample(0, 3e-308), 3e-308);
    EXPECT_EQ(f.channels[0].state[2], 3e-308);
}

TEST(BiquadRBJ, CoefficientUpdatesKeepTheMemoryAndPrepareClearsIt)
{
    BiquadRBJ f(1, 635, 1, -6);
    for (int n = 0; n < 10; ++n)
    {
        f.processSample(0, 0.3 * n);
        f.processSample(1, -0.2 * n);
    }
    const auto before = f.channels;

    // Changing a field and calling updateCoefficients rebuilds both channels' coefficients but
    // keeps their memories.
    f.gainDb = 9;
    f.updateCoefficients();
    EXPECT_EQ(f.channels[0].state, before[0].state);
    EXPECT_EQ(f.channels[1].state, before[1].state);
    EXPECT_EQ(f.channels[0].coefficients, BiquadRBJ::calcCoeffs(1, 635, 1, 9, kRate));
    EXPECT_EQ(f.channels[1].coefficients, f.channels[0].coefficients);

    // prepare takes the new rate, recomputes the coefficients and zeroes both memories.
    f.prepare(96000);
    EXPECT_EQ(f.sampleRate, 96000);
    for (const auto& ch : f.channels)
    {
        EXPECT_EQ(ch.state, (std::array<double, 4> {}));
        EXPECT_EQ(ch.coefficients, BiquadRBJ::calcCoeffs(1, 635, 1, 9, 96000));
    }
}

TEST(BiquadRBJ, DefaultsAreALowPassAt1kHzFor44k1)
{
    BiquadRBJ f;
    EXPECT_EQ(f.type, 3);
    EXPECT_EQ(f.frequency, 1000);
    EXPECT_EQ(f.q, 0.5);
    EXPECT_EQ(f.gainDb, 0);
    EXPECT_EQ(f.sampleRate, 44100);
    EXPECT_EQ(f.channels[0].coefficients, BiquadRBJ::calcCoeffs(3, 1000, 0.5, 0, 44100));
}

TEST(BiquadRBJ, CornersAtOrAboveNyquistAreHeldBelowIt)
{
    struct Case
    {
        int type;
        double frequency, q, gainDb, sampleRate;
    };
    // The hi-preserve low-pass at its default 20 kHz and the 10 kHz shape shelf at low
    // host rates, and a few more corners beyond the limit.
    const Case cases[] = {
        { 3, 20000, 0.5, 0, 22050 }, { 3, 20000, 0.5, 0, 32000 }, { 3, 16000, 0.5, 0, 32000 },
        { 2, 10000, 1, 9, 16000 },   { 2, 10000, 1, 9, 20000 },   { 1, 10000, 1, -6, 16000 },
        { 4, 30000, 0.5, 0, 44100 }, { 0, 12000, 1, 6, 22050 },   { 6, 12000, 1, 0, 22050 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " at " << c.frequency << " Hz, rate " << c.sampleRate);
        const auto coeffs = BiquadRBJ::calcCoeffs(c.type, c.frequency, c.q, c.gainDb, c.sampleRate);
        // Corners at or above 0.49 × rate are clamped to it: 20 kHz at 32 kHz becomes 15680 Hz.
        EXPECT_EQ(coeffs, BiquadRBJ::calcCoeffs(c.type, 0.49 * c.sampleRate, c.q, c.gainDb, c.sampleRate));
        // Poles inside the unit circle.
        EXPECT_LT(std::fabs(coeffs[2]), 1.0);
        EXPECT_LT(std::fabs(coeffs[1]), 1.0 + coeffs[2]);
    }

    // Below the limit the corner stays where it was asked for: a low-pass shows its Qe
    // exactly at its corner.
    EXPECT_NEAR(magnitude(BiquadRBJ::calcCoeffs(3, 20000, 0.5, 0, 44100), 20000, 44100), 0.6666667, 1e-6);
    // 15 kHz is about 0.469 × 32 kHz, below the clamp, so the corner is kept as asked.
    EXPECT_NEAR(magnitude(BiquadRBJ::calcCoeffs(3, 15000, 0.5, 0, 32000), 15000, 32000), 0.6666667, 1e-6);
}
