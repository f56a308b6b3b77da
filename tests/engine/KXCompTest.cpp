/*
 * Checks the KXComp gain computer against worked numbers: its construction defaults and filter
 * blocks, the static curve and make-up gain, the harmonics drive, the amount and ratio smoothers,
 * the attack, release and meter ballistics, the preserve filters, and what init keeps. Most cases
 * use the SettledKXComp fixture, whose configure call must come first. After configure the
 * envelope equals the static reduction of each sample, so a few process calls are enough to read
 * exact values. The other tests build a KXComp by hand, set its fields, call
 * updateStyleAttackRelease and init, and then feed sine or constant frames through process.
 */
#include "EngineTestSupport.h"
#include "KXComp.h"

#include <gtest/gtest.h>

#include <cmath>

using AudioDev::FilterIIR::BiquadRBJ;
using engine_test::fromDb;

namespace
{
constexpr double kRate = 44100.0;

// A gain computer whose detector hears the input unfiltered, with its amount and ratio
// smoothers settled on their targets and, unless a test sets times, instant ballistics:
// the envelope then equals the static gain reduction of the current sample.
class SettledKXComp : public testing::Test
{
protected:
    // Starts from a fresh KXComp, so nothing carries over between cases. init must come before the
    // coefficient overwrite because init recomputes each filter from its stored settings, which
    // would undo the pass-through.
    void configure(double amount, double ratio, double autogain, double harmonics = 0.0)
    {
        comp = KXComp();
        comp.init(kRate);
        // {1, 0, 0, 1, 0, 0} means a0 = 1 and b0/a0 = 1 with every other term 0, so each detector
        // filter passes its input unchanged on both channels.
        for (BiquadRBJ* f : { &comp.detectorShelf, &comp.hiPreserveFilter, &comp.loPreserveFilter,
                              &comp.tiltLowShelf, &comp.tiltHighShelf })
            for (auto& ch : f->channels)
                ch.coefficients = { 1, 0, 0, 1, 0, 0 };

        comp.amount = amount;
        comp.ratio = ratio;
        comp.autogain = autogain;
        comp.harmonics = harmonics;
        comp.harmonicsCompensation = 0.28;
        // Constructed smoothers start at 0. Without setCurrent the threshold and slope would glide
        // in, and the first samples would not show the static curve.
        comp.amountSmoother.setCurrent(amount);
        comp.ratioSmoother.setCurrent(ratio);
        // Zero times give the instant ballistics the fixture relies on. updateStyleAttackRelease
        // must follow so the envelope coefficients pick them up.
        comp.attackMs = 0;
        comp.releaseMs = 0;
        comp.updateStyleAttackRelease();
    }

    KXComp comp;
};
} // namespace

// Construction leaves attackMs and releaseMs at 0, yet the envelope coefficients already equal
// those for 23 ms and 80 ms at 44.1 kHz, as the ballistics test confirms after setting those
// times.
TEST(KXCompConstruction, FieldsAndBlocks)
{
    KXComp c;
    EXPECT_EQ(c.attackMs, 0);
    EXPECT_EQ(c.releaseMs, 0);
    EXPECT_EQ(c.amount, 0);
    EXPECT_EQ(c.grMeterDb, 0);
    EXPECT_EQ(c.makeupDb, 0);
    EXPECT_EQ(c.ratio, 12);
    EXPECT_EQ(c.harmonics, 0);
    EXPECT_EQ(c.harmonicsCompensation, 0) << "the processor sets 0.28 after construction";
    EXPECT_EQ(c.autogain, 0.55);
    EXPECT_EQ(c.levelFloorDb, -96);
    EXPECT_EQ(c.levelFloorLinear, 1.584893192461114e-05);

    EXPECT_DOUBLE_EQ(c.envelope.attackCoefficient, 0.0009877731241370036);
    EXPECT_DOUBLE_EQ(c.envelope.releaseCoefficient, 0.00028408476216212897);
    EXPECT_EQ(c.grMeterFollower.attackCoefficient, 1);
    // 2.27e-5 is 1 - exp(-1.00239343 / 44100), a one-second release. The meter's attack
    // coefficient of 1 makes it follow a rising reduction at once.
    EXPECT_DOUBLE_EQ(c.grMeterFollower.releaseCoefficient, 2.2729751425809575e-05);
    EXPECT_EQ(c.amountSmoother.current, 0);
    EXPECT_EQ(c.ratioSmoother.current, 0);
    // Equals 1 - exp(-4.605 / (20 ms x 44100)), the same 20 ms form the init test checks for the
    // amount smoother.
    EXPECT_DOUBLE_EQ(c.ratioSmoother.coefficient, 0.005207482243159367);

    struct Block
    {
        const BiquadRBJ& f;
        int type;
        double frequency, q, gainDb;
    };
    const Block blocks[] = { { c.detectorShelf, 1, 250, 1, -6 },   { c.tiltLowShelf, 1, 635, 1, -6 },
                             { c.tiltHighShelf, 2, 635, 1, -6 },   { c.loPreserveFilter, 4, 20, 0.5, 0 },
                             { c.hiPreserveFilter, 3, 20000, 0.5, 0 } };
    for (const auto& b : blocks)
    {
        EXPECT_EQ(b.f.type, b.type);
        EXPECT_EQ(b.f.frequency, b.frequency);
        EXPECT_EQ(b.f.q, b.q);
        EXPECT_EQ(b.f.gainDb, b.gainDb);
        EXPECT_EQ(b.f.channels[0].coefficients, BiquadRBJ::calcCoeffs(b.type, b.frequency, b.q, b.gainDb, 44100));
    }
}

TEST_F(SettledKXComp, StaticCurveAndMakeUp)
{
    struct Case
    {
        double amount, ratio, autogain;
        double left, right;     // constant input
        double expectedGrDb;    // static reduction
        double expectedMakeupDb;
    };
    const double m24 = fromDb(-24);
    // Last case: the threshold is -18 dB, so -10 dB is 8 dB over, and 8 x 3/4 = 6 dB. The make-up
    // is (4/20)^0.25 x 72 x 0.2 x 0.25^2.25 = 0.4256 dB.
    const Case cases[] = {
        // Defaults (autogain 60 % = 0.62): threshold -36 dB, slope 11/12, make-up 8.2593 dB.
        { 0.5, 12, 0.62, m24, m24, 11.0, 8.2593 },
        { 0.5, 12, 0.62, 2 * m24, 0, 11.0, 8.2593 },  // the detector averages |L| and |R|
        { 0.5, 12, 0.62, m24, -m24, 11.0, 8.2593 },
        { 0.5, 12, 0.62, fromDb(-40), fromDb(-40), 0.0, 8.2593 },
        { 0.5, 12, 0.62, 0.0, 0.0, 0.0, 8.2593 },
        // Full amount: threshold -72 dB, make-up 64.8 dB.
        { 1.0, 20, 0.9, m24, m24, 48 * 0.95, 64.8 },
        // No amount: threshold 0 dB, no make-up; only levels above 0 dB are reduced.
        { 0.0, 12, 0.62, 0.5, 0.5, 0.0, 0.0 },
        { 0.0, 2, 0.62, 2.0, 2.0, 6.0206 * 0.5, 0.0 },
        { 0.25, 4, 0.2, fromDb(-10), fromDb(-10), 8 * 0.75, 0.425585 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "amount " << c.amount << " ratio " << c.ratio << " in " << c.left);
        // configure resets the compressor for each case, so the four process calls see only this
        // case's constant input, and w holds the last frame.
        configure(c.amount, c.ratio, c.autogain);
        KXComp::StereoSample w {};
        for (int n = 0; n < 4; ++n)
            w = comp.process(c.left, c.right);

        EXPECT_NEAR(comp.makeupDb, c.expectedMakeupDb, 1e-4);
        EXPECT_NEAR(comp.envelope.state, c.expectedGrDb, 1e-4);
        EXPECT_NEAR(comp.grMeterDb, -c.expectedGrDb, 1e-4);

        // Audio: make-up x reduction x tanh, with harmonics 0.
        const double gain = fromDb(comp.makeupDb - comp.envelope.state);
        EXPECT_NEAR(w.left, gain * std::tanh(c.left), 1e-12 * gain);
        EXPECT_NEAR(w.right, gain * std::tanh(c.right), 1e-12 * gain);
    }
}

TEST_F(SettledKXComp, SmallSignalGainIsTheMakeUpAndTanhAlwaysApplies)
{
    configure(0.5, 12, 0.62);
    // -60 dB lies 24 dB under the -36 dB threshold, so only make-up applies. fromDb(8.2593) is
    // about 2.5880, and tanh(1e-3) differs from 1e-3 by far less than the tolerance.
    const auto quiet = comp.process(1e-3, -1e-3); // -60 dB: no reduction
    EXPECT_NEAR(quiet.left, 1e-3 * 2.5880, 1e-7);
    EXPECT_NEAR(quiet.right, -1e-3 * 2.5880, 1e-7);

    // At amount 0 the 0.5 input sits near -6 dB, under the 0 dB threshold. The exact match with
    // tanh(0.5) shows tanh is applied even with no reduction and no harmonics.
    configure(0.0, 12, 0.62); // threshold 0 dB, make-up 0 dB
    const auto loud = comp.process(0.5, 0.5);
    EXPECT_EQ(comp.envelope.state, 0);
    EXPECT_DOUBLE_EQ(loud.left, std::tanh(0.5));
}

TEST_F(SettledKXComp, HarmonicsDriveGrowsWithTheReduction)
{
    // Ratio 6 turns the 12 dB overshoot of a -24 dB input into a 10 dB reduction.
    struct Case
    {
        double harmonics, drive, compensation;
    };
    // Drive is fromDb(10 dB x harmonics) and compensation is fromDb(0.28 x 10 dB x harmonics).
    // Harmonics 1 gives 3.16228 and 2.8 dB, which is 1.38038; harmonics 0.5 gives 1.77828 and 1.4
    // dB, which is 1.17490.
    const Case cases[] = { { 1.0, 3.16228, 1.38038 }, { 0.5, 1.77828, 1.17490 }, { 0.0, 1.0, 1.0 } };
    const double x = fromDb(-24);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.harmonics);
        configure(0.5, 6, 0.62, c.harmonics);
        const auto w = comp.process(x, x);
        ASSERT_NEAR(comp.envelope.state, 10.0, 1e-9);
        // Dividing tanh(x x drive) by drive keeps the small-signal gain at make-up x reduction x
        // compensation, whatever the drive.
        const double expected = fromDb(comp.makeupDb) * fromDb(-10) * c.compensation * std::tanh(x * c.drive) / c.drive;
        EXPECT_NEAR(w.left, expected, 2e-5 * expected);
        EXPECT_EQ(w.right, w.left);
    }
}

TEST_F(SettledKXComp, AmountAndRatioGlideWhileMakeUpFollowsRatioAndAutogainAtOnce)
{
    configure(0.5, 12, 0.62);
    const double x = fromDb(-24);
    comp.process(x, x);
    // The ratio expectations below reuse this coefficient, so they hold only while both smoothers
    // share the 20 ms constant.
    const double c = comp.amountSmoother.coefficient;

    // The amount moves threshold and make-up through its 20 ms smoother.
    comp.amount = 1.0;
    comp.process(x, x);
    // One smoother step moves current toward the target by the fraction c: 0.5 + (1.0 - 0.5) x c.
    // Make-up and threshold both use this a1, not the target.
    const double a1 = 0.5 + 0.5 * c;
    EXPECT_NEAR(comp.makeupDb, std::pow(12 / 20.0, 0.25) * 72 * 0.62 * std::pow(a1, 2.25), 1e-12);
    EXPECT_NEAR(comp.envelope.state, (-24 + 72 * a1) * (11.0 / 12.0), 1e-9);
    comp.amount = 0.5;
    comp.amountSmoother.setCurrent(0.5);
    comp.process(x, x);

    // The ratio reaches the slope through its smoother, but the make-up uses it unsmoothed,
    // as it does the autogain.
    comp.ratio = 2;
    comp.process(x, x);
    // After one step the smoothed ratio is only just under 12, so the slope barely moves while the
    // make-up has already dropped to its 2:1 value.
    const double r1 = 12 + (2 - 12) * c;
    EXPECT_NEAR(comp.makeupDb, std::pow(2 / 20.0, 0.25) * 72 * 0.62 * std::pow(0.5, 2.25), 1e-12);
    EXPECT_NEAR(comp.envelope.state, 12 * (1 - 1 / r1), 1e-9);

    comp.autogain = 0.9;
    comp.process(x, x);
    EXPECT_NEAR(comp.makeupDb, std::pow(2 / 20.0, 0.25) * 72 * 0.9 * std::pow(0.5, 2.25), 1e-12);
}

TEST_F(SettledKXComp, AttackAndReleaseAreTimeConstants)
{
    configure(0.5, 12, 0.62);
    comp.attackMs = 23;
    comp.releaseMs = 80;
    comp.updateStyleAttackRelease();
    EXPECT_DOUBLE_EQ(comp.envelope.attackCoefficient, 0.0009877731241370036);
    EXPECT_DOUBLE_EQ(comp.envelope.releaseCoefficient, 0.00028408476216212897);

    const double x = fromDb(-24); // static reduction 11 dB
    for (int n = 0; n < 1014; ++n) // 23 ms
        comp.process(x, x);
    // After n samples the envelope has covered 1 - (1 - a)^n of its way. 1014 samples are about
    // one 23 ms time constant, so the envelope is near 63 % of 11 dB.
    EXPECT_NEAR(comp.envelope.state / 11.0, 1 - std::exp(-1.00239343 * 1014 / (23 * 44.1)), 1e-9);
    EXPECT_NEAR(comp.grMeterDb, -comp.envelope.state, 1e-12) << "the meter rises at once";

    for (int n = 0; n < 44100; ++n)
        comp.process(x, x);
    EXPECT_NEAR(comp.envelope.state, 11.0, 1e-6);

    // 1e-3 is -60 dB, under the threshold, so the target is 0 and the envelope falls by
    // exp(-1.00239343) over one release constant. The meter, with its one-second release, lags at
    // a more negative value.
    for (int n = 0; n < 3528; ++n) // 80 ms below the threshold
        comp.process(1e-3, 1e-3);
    EXPECT_NEAR(comp.envelope.state / 11.0, std::exp(-1.00239343), 1e-6);
    EXPECT_LT(comp.grMeterDb, -comp.envelope.state) << "the meter falls slower";
}

TEST_F(SettledKXComp, MeterFallsWithAOneSecondTimeConstantAndIsNeverPositive)
{
    configure(0.5, 12, 0.62);
    const double x = fromDb(-24);
    comp.process(x, x);
    EXPECT_NEAR(comp.grMeterDb, -11.0, 1e-9);

    for (int n = 0; n < 44100; ++n)
    {
        // The envelope drops to 0 at once, so the meter shows only its own one-second fall,
        // reaching -11 x exp(-1.00239343) after 44100 samples.
        comp.process(0.0, 0.0); // instant envelope: the reduction stops at once
        ASSERT_LE(comp.grMeterDb, 0.0);
    }
    EXPECT_NEAR(comp.grMeterDb, -11.0 * std::exp(-1.00239343), 1e-9);
}

// Unlike in the fixture, both smoothers start from their constructed value of 0, so the first
// samples see amount and ratio gliding up from zero.
TEST(KXComp, RatioGlidingUpFromZeroNeverReducesAQuietSignal)
{
    // Fresh from construction the ratio smoother stands at 0; a quiet tone must not get any
    // reduction while the ratio glides up to 2:1 (fast attack, slow release would keep a
    // spurious reduction around for seconds).
    KXComp c;
    c.harmonicsCompensation = 0.28;
    c.amount = 0.5;
    c.ratio = 2;
    c.autogain = 0.62;
    c.attackMs = 1;
    c.releaseMs = 1000;
    c.updateStyleAttackRelease();
    c.init(kRate);

    for (long n = 0; n < 22050; ++n)
    {
        const double x = engine_test::sine(fromDb(-50), 1000, kRate, n);
        c.process(x, x);
        ASSERT_EQ(c.envelope.state, 0.0) << "sample " << n;
        ASSERT_EQ(c.grMeterDb, 0.0) << "sample " << n;
    }
}

// The reference applies only make-up, reduction and tanh to the raw sine. A match within 1e-12
// shows the preserve filters reach the audio only through the envelope.
TEST(KXComp, PreserveFiltersLimitWhatTheDetectorHearsButNotTheAudio)
{
    struct Case
    {
        double loHz, hiHz, toneHz;
        bool reduced;
    };
    const Case cases[] = {
        { 20, 20000, 60, true },     // full range: a loud bass tone is compressed
        { 635, 635, 60, false },     // only the band around 635 Hz drives the compressor
        { 635, 635, 635, true },
        { 20, 635, 8000, false },    // hi preserve keeps treble out of the detector
        { 20, 20000, 8000, true },
    };
    for (const auto& t : cases)
    {
        SCOPED_TRACE(testing::Message() << t.loHz << ".." << t.hiHz << " Hz, tone " << t.toneHz);
        KXComp c;
        c.amount = 0.5;
        c.ratio = 12;
        c.autogain = 0.62;
        c.attackMs = 23;
        c.releaseMs = 80;
        c.updateStyleAttackRelease();
        c.loPreserveFilter.frequency = t.loHz;
        c.loPreserveFilter.updateCoefficients();
        c.hiPreserveFilter.frequency = t.hiHz;
        c.hiPreserveFilter.updateCoefficients();
        c.tiltLowShelf.gainDb = c.tiltHighShelf.gainDb = 0;
        c.tiltLowShelf.updateCoefficients();
        c.tiltHighShelf.updateCoefficients();
        // init follows the frequency changes, so every filter is recomputed from its stored
        // settings. The smoothers are settled afterwards, and init keeps their values.
        c.init(kRate);
        c.amountSmoother.setCurrent(0.5);
        c.ratioSmoother.setCurrent(12);

        double worstError = 0;
        for (long n = 0; n < 22050; ++n)
        {
            const double x = engine_test::sine(0.5, t.toneHz, kRate, n);
            const auto w = c.process(x, x);
            const double expected = fromDb(c.makeupDb) * fromDb(-c.envelope.state) * std::tanh(x);
            worstError = std::max(worstError, std::fabs(w.left - expected));
        }
        // A 0.5 sine peaks near -6 dB, far above the -36 dB threshold, so a tone the detector
        // hears fully ends with more than 10 dB of reduction.
        if (t.reduced)
            EXPECT_GT(c.envelope.state, 10.0);
        else
            EXPECT_LT(c.envelope.state, 0.01);
        EXPECT_LT(worstError, 1e-12) << "the audio itself passes no detector filter";
    }
}

TEST(KXComp, InitClearsTheDetectorFiltersAndKeepsTheBallistics)
{
    KXComp c;
    c.amount = 0.7;
    c.attackMs = 5;
    c.releaseMs = 50;
    c.updateStyleAttackRelease();
    for (long n = 0; n < 1000; ++n)
        c.process(engine_test::sine(0.8, 440, kRate, n), 0.1);

    // A 0.8 sine on the left and a constant 0.1 on the right leave a reduction in place, so the
    // checks after init compare nonzero states.
    const double envelope = c.envelope.state, meter = c.grMeterFollower.state;
    const double amount = c.amountSmoother.current, ratio = c.ratioSmoother.current;
    ASSERT_GT(envelope, 0);

    // At 96 kHz init must keep the envelope, meter and smoother states while recomputing the
    // rate-dependent parts: 5 ms becomes 480 samples in the attack formula, and 20 ms becomes 1920
    // for the smoother.
    c.init(96000);
    EXPECT_EQ(c.envelope.state, envelope);
    EXPECT_EQ(c.grMeterFollower.state, meter);
    EXPECT_EQ(c.amountSmoother.current, amount);
    EXPECT_EQ(c.ratioSmoother.current, ratio);
    EXPECT_DOUBLE_EQ(c.envelope.attackCoefficient, 1 - std::exp(-1.00239343 / (5 * 0.001 * 96000)));
    EXPECT_DOUBLE_EQ(c.amountSmoother.coefficient, 1 - std::exp(-4.605 / (20 * 0.001 * 96000)));
    for (const BiquadRBJ* f : { &c.detectorShelf, &c.hiPreserveFilter, &c.loPreserveFilter, &c.tiltLowShelf,
                                &c.tiltHighShelf })
    {
        EXPECT_EQ(f->sampleRate, 96000);
        for (const auto& ch : f->channels)
            EXPECT_EQ(ch.state, (std::array<double, 4> {}));
        EXPECT_EQ(f->channels[1].coefficients, BiquadRBJ::calcCoeffs(f->type, f->frequency, f->q, f->gainDb, 96000));
    }
}
