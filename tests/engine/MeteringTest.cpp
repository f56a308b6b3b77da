#include "AudioDevUtility.h"
#include "EngineTestSupport.h"
#include "Metering.h"

#include <gtest/gtest.h>

#include <cmath>

using AudioDev::Metering::GrMaxValueDetector;
using AudioDev::Metering::MaxValueDetector;

TEST(Metering, AmplitudeConstantsAreMinusKDecibels)
{
    namespace U = AudioDev::Utility;
    const double table[] = { U::AMP_6_DB,  U::AMP_12_DB, U::AMP_18_DB, U::AMP_24_DB, U::AMP_30_DB, U::AMP_36_DB,
                             U::AMP_42_DB, U::AMP_48_DB, U::AMP_54_DB, U::AMP_60_DB, U::AMP_66_DB, U::AMP_72_DB,
                             U::AMP_78_DB, U::AMP_84_DB, U::AMP_90_DB, U::AMP_96_DB };
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(table[i], std::pow(10.0, -(6 * (i + 1)) / 20.0)) << 6 * (i + 1) << " dB";

    EXPECT_EQ(U::AMP_96_DB, 1.584893192461114e-05);
    EXPECT_EQ(U::AMP_48_DB, 0.003981071705534973);
    EXPECT_EQ(U::AMP_6_DB, 0.5011872336272722);
}

TEST(Metering, FlooredLevel)
{
    using AudioDev::Utility::AMP_96_DB;
    using AudioDev::Utility::levelDb;
    EXPECT_EQ(levelDb(0.0, -96, AMP_96_DB), -96);
    EXPECT_EQ(levelDb(1e-5, -96, AMP_96_DB), -96);
    EXPECT_NEAR(levelDb(AMP_96_DB, -96, AMP_96_DB), -96, 1e-12);
    EXPECT_NEAR(levelDb(0.5, -96, AMP_96_DB), -6.0206, 1e-4);
    EXPECT_NEAR(levelDb(2.0, -96, AMP_96_DB), 6.0206, 1e-4);
}

TEST(Metering, ConstructionValues)
{
    MaxValueDetector<1, -96> peak;
    EXPECT_EQ(peak.heldValue, -96);
    EXPECT_EQ(peak.floorDb, -96);
    EXPECT_EQ(peak.floorLinear, 1.584893192461114e-05);
    EXPECT_EQ(peak.sampleRate, 44100);
    EXPECT_EQ(peak.count, 0);

    GrMaxValueDetector<1, -96> gr;
    EXPECT_EQ(gr.heldValue, 0);
    EXPECT_EQ(gr.floorDb, -96);
    EXPECT_EQ(gr.count, 0);
}

TEST(Metering, HoldPeriodIsTheTruncatedSampleRate)
{
    struct Case
    {
        double sampleRate;
        int period;
    };
    const Case cases[] = { { 44100, 44100 }, { 44100.9, 44100 }, { 48000, 48000 }, { 10.5, 10 }, { 3, 3 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sampleRate);

        // Silence: the level never rises above the floor, and the count wraps every period.
        MaxValueDetector<1, -96> peak;
        peak.init(c.sampleRate);
        for (int n = 1; n < c.period; ++n)
        {
            peak.processValue(1e-6);
            ASSERT_EQ(peak.count, n);
        }
        peak.processValue(0.0);
        EXPECT_EQ(peak.count, 0);
        EXPECT_EQ(peak.heldValue, -96);

        // A gain reduction is held for one period after it was seen, then forgotten.
        GrMaxValueDetector<1, -96> gr;
        gr.init(c.sampleRate);
        gr.processValue(-3);
        for (int n = 1; n < c.period - 1; ++n)
        {
            gr.processValue(-1);
            ASSERT_EQ(gr.heldValue, -3) << n;
        }
        gr.processValue(-1);
        EXPECT_EQ(gr.heldValue, 0) << "period over";
        gr.processValue(-1);
        EXPECT_EQ(gr.heldValue, -1) << "the next value below the held one is taken";
        EXPECT_EQ(gr.count, 1);
    }
}

TEST(Metering, PeakHoldTakesEveryNewMaximumAndRestartsItsPeriod)
{
    MaxValueDetector<1, -96> peak;
    peak.init(100);
    peak.processValue(0.1);
    EXPECT_NEAR(peak.heldValue, -20, 1e-12);
    EXPECT_EQ(peak.count, 1);
    for (int n = 0; n < 50; ++n)
        peak.processValue(0.05);
    EXPECT_NEAR(peak.heldValue, -20, 1e-12);
    EXPECT_EQ(peak.count, 51);

    peak.processValue(1.0);
    EXPECT_EQ(peak.heldValue, 0);
    EXPECT_EQ(peak.count, 1);

    peak.processValue(4.0); // levels above 0 dB are kept as they are
    EXPECT_NEAR(peak.heldValue, 12.0412, 1e-4);

    // Preparing for another rate keeps what is held and where the period stands.
    peak.init(48000);
    EXPECT_NEAR(peak.heldValue, 12.0412, 1e-4);
    EXPECT_EQ(peak.count, 1);
}

TEST(Metering, GainReductionHoldIsClampedToTheMeterRange)
{
    GrMaxValueDetector<1, -96> gr;
    gr.processValue(5.0);
    EXPECT_EQ(gr.heldValue, 0) << "a positive value is no reduction";
    EXPECT_EQ(gr.count, 1);
    gr.processValue(-200.0);
    EXPECT_EQ(gr.heldValue, -96);
    EXPECT_EQ(gr.count, 1);
    gr.processValue(-150.0); // below the held -96, stored as -96 again
    EXPECT_EQ(gr.heldValue, -96);
    EXPECT_EQ(gr.count, 1);

    gr.init(96000);
    EXPECT_EQ(gr.heldValue, -96);
    EXPECT_EQ(gr.count, 1);
}

TEST(Metering, PeakHoldAgreesWithTheLevelRuleNextToTheHeldValue)
{
    // The detector compares on the linear scale where it can; right next to the held
    // level it must still decide exactly as the rule in dB does.
    MaxValueDetector<1, -96> peak;
    peak.init(1000);
    double held = -96;
    int count = 0;
    auto reference = [&](double x) {
        const double d = AudioDev::Utility::levelDb(x, -96, AudioDev::Utility::AMP_96_DB);
        if (d > held)
        {
            held = d;
            count = 1;
        }
        else
            count += 1;
        if (count >= 1000)
        {
            count = 0;
            held = -96;
        }
    };

    engine_test::Noise noise(99);
    for (int n = 0; n < 20000; ++n)
    {
        const double u = noise.next();
        double x = std::fabs(u) * (n % 500 < 250 ? 1.0 : 1e-3);
        if (n % 3 == 0)
        {
            // The held level turned back into a magnitude, nudged by up to two steps.
            x = std::pow(10.0, held / 20);
            for (int k = 0; k < n % 5; ++k)
                x = std::nextafter(x, u < 0 ? 0.0 : 2.0);
        }

        reference(x);
        peak.processValue(x);
        ASSERT_EQ(peak.heldValue, held) << n;
        ASSERT_EQ(peak.count, count) << n;

        if (n == 12345) // a held value written from outside is respected
            held = peak.heldValue = -20;
    }
}
