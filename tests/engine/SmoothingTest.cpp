/*
 * Checks the two smoothers against the coefficient rule 1 - exp(logResidual / (timeMs * 0.001 *
 * sampleRate)), with zero time giving a coefficient of 1. SmootherGeneric moves a fraction of the
 * way to its target on each call and lands exactly on it, and `previous` records the value before
 * the step. AttackReleaseSmoother uses its attack coefficient when the input is above its state
 * and its release coefficient when below. Changing a time or the sample rate recomputes
 * coefficients and never moves the value.
 */
#include "Smoothing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using AudioDev::Smoothing::AttackReleaseSmoother;
using AudioDev::Smoothing::SmootherGeneric;

TEST(Smoothing, CoefficientsOfTheEngineTimes)
{
    struct Case
    {
        // With -4.605 (ln 0.01), the step from 20 ms at 44100 Hz spans 882 samples: 1 - exp(-4.605
        // / 882) ≈ 0.0052075.
        double timeMs, logResidual, sampleRate, expected;
    };
    const Case cases[] = {
        { 20, -4.605, 44100, 0.005207482243159367 },            // parameter smoothers
        { 100, -4.605, 44100, 0.0010436726815038488 },          // limiter release
        { 500, -4.605, 44100, 0.00020882173112146685 },         // limiter fade-in
        { 23, -1.00239343, 44100, 0.0009877731241370036 },      // default attack
        { 80, -1.00239343, 44100, 0.00028408476216212897 },     // default release
        { 1000, -1.00239343, 44100, 2.2729751425809575e-05 },   // gain-reduction meter
        { 0, -4.605, 44100, 1.0 },
        { 0, -1.00239343, 192000, 1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.timeMs << " ms, residual " << c.logResidual);

        SmootherGeneric<double> s(c.timeMs, 0.0);
        s.logResidual = c.logResidual;
        s.init(c.sampleRate);
        EXPECT_DOUBLE_EQ(s.coefficient, c.expected);

        // Equal attack and release times must give the same coefficient that SmootherGeneric
        // computes for that time.
        AttackReleaseSmoother f(c.sampleRate, c.timeMs, c.timeMs, 0.0, c.logResidual);
        EXPECT_DOUBLE_EQ(f.attackCoefficient, c.expected);
        EXPECT_DOUBLE_EQ(f.releaseCoefficient, c.expected);
    }
}

TEST(Smoothing, ClassDefaultsAndTimedConstruction)
{
    SmootherGeneric<double> plain;
    EXPECT_EQ(plain.sampleRate, 44100);
    EXPECT_EQ(plain.timeMs, 500);
    EXPECT_EQ(plain.coefficient, 1);
    EXPECT_EQ(plain.current, 0);
    EXPECT_EQ(plain.previous, -1);
    EXPECT_EQ(plain.logResidual, -4.605);

    SmootherGeneric<double> unity(20.0, 1.0);
    EXPECT_DOUBLE_EQ(unity.coefficient, 0.005207482243159367);
    EXPECT_EQ(unity.current, 1);
    EXPECT_EQ(unity.previous, -1);

    SmootherGeneric<double> zero(20.0, 0.0);
    EXPECT_EQ(zero.previous, 1);
}

TEST(Smoothing, SetCurrentInitAndSetTimeRearmPrevious)
{
    SmootherGeneric<double> s(20.0, 0.0);
    s.setCurrent(0.0);
    EXPECT_EQ(s.previous, 1);
    s.setCurrent(1.0);
    EXPECT_EQ(s.previous, -1);
    s.setCurrent(-0.25);
    EXPECT_EQ(s.previous, 0.25);

    // The stray 7 shows that init and setTimeMs reset `previous` from `current` rather than keep
    // it.
    s.previous = 7;
    s.init(96000);
    EXPECT_EQ(s.current, -0.25) << "preparing never moves the value";
    EXPECT_EQ(s.previous, 0.25);
    EXPECT_EQ(s.sampleRate, 96000);
    EXPECT_DOUBLE_EQ(s.coefficient, 1 - std::exp(-4.605 / (20 * 0.001 * 96000)));

    s.previous = 7;
    s.setTimeMs(0);
    EXPECT_EQ(s.coefficient, 1);
    EXPECT_EQ(s.previous, 0.25);
}

TEST(Smoothing, ZeroTimeJumpsToTheTargetAndSettlesOnTheSecondCall)
{
    SmootherGeneric<double> s(0.0, 0.0);
    // The coefficient is 1, so the first step lands on the target while `previous` keeps the old
    // 0. Only the second call makes them equal.
    EXPECT_EQ(s.next(0.8), 0.8);
    EXPECT_EQ(s.current, 0.8);
    EXPECT_EQ(s.previous, 0.0);
    EXPECT_EQ(s.next(0.8), 0.8);
    EXPECT_EQ(s.current, 0.8);
    EXPECT_EQ(s.previous, 0.8);
}

TEST(Smoothing, StepResponseReaches99PercentIn20msThenSnapsExactlyOntoTarget)
{
    SmootherGeneric<double> s(20.0, 0.0);
    double v = 0;
    for (int n = 0; n < 882; ++n)
        v = s.next(1.0);
    EXPECT_NEAR(v, 0.99, 1e-4);

    // It must land exactly on the target (e.g. for the fully-bypassed test), and stay there.
    int steps = 882;
    // The step cap ends the loop if the value never becomes exactly 1.0, so the test fails rather
    // than hangs.
    while (s.current != 1.0 && steps < 100000)
    {
        s.next(1.0);
        ++steps;
    }
    EXPECT_EQ(s.current, 1.0);
    EXPECT_EQ(s.previous, 1.0);
    EXPECT_LT(steps, 20000);
    EXPECT_EQ(s.next(1.0), 1.0);

    // Gliding back down lands exactly on 0 as well, and a fresh target moves it again.
    while (s.current != 0.0 && steps < 200000)
    {
        s.next(0.0);
        ++steps;
    }
    EXPECT_EQ(s.current, 0.0);
    EXPECT_GT(s.next(0.5), 0.0);
}

TEST(Smoothing, StepsAreOnePoleMoves)
{
    SmootherGeneric<double> s(20.0, 0.2);
    const double c = s.coefficient;
    // One step is current + (target - current) * c: from 0.2 toward 1.0 that is 0.2 + 0.8c.
    EXPECT_EQ(s.next(1.0), 0.2 + 0.8 * c);
    EXPECT_EQ(s.previous, 0.2);
    const double v1 = s.current;
    EXPECT_EQ(s.next(-1.0), v1 + (-1.0 - v1) * c);
}

TEST(Smoothing, FollowerRisesWithAttackFallsWithRelease)
{
    AttackReleaseSmoother f(44100, 10, 100, 0.0, -1.00239343);
    const double up = f.attackCoefficient, down = f.releaseCoefficient;

    // From a state of 0 the input 1 is higher, so attack applies and the result is the attack
    // coefficient itself. The next input, 0, is lower, so release applies.
    EXPECT_EQ(f.next(1.0), up);
    EXPECT_EQ(f.next(0.0), up + (0.0 - up) * down);
    const double held = f.state;
    EXPECT_EQ(f.next(held), held) << "equal input keeps the state";
    // NaN is neither above nor below the state, so neither coefficient is used.
    EXPECT_EQ(f.next(std::numeric_limits<double>::quiet_NaN()), held) << "no comparison, no move";

    // A zero attack jumps straight up to -6. The lower -50 is then approached with the release
    // coefficient.
    AttackReleaseSmoother instant(44100, 0, 100, -48.0, -4.605);
    EXPECT_EQ(instant.next(-6.0), -6.0);
    EXPECT_EQ(instant.next(-50.0), -6.0 + (-50.0 + 6.0) * instant.releaseCoefficient);
}

TEST(Smoothing, FollowerTimeChangesAndInitKeepTheState)
{
    AttackReleaseSmoother f(44100, 23, 80, 0.0, -1.00239343);
    f.next(12.0);
    const double state = f.state;

    f.setAttackMs(1);
    EXPECT_DOUBLE_EQ(f.attackCoefficient, 1 - std::exp(-1.00239343 / 44.1));
    EXPECT_DOUBLE_EQ(f.releaseCoefficient, 0.00028408476216212897);
    f.setReleaseMs(0);
    EXPECT_EQ(f.releaseCoefficient, 1);

    // At 88200 Hz, 1 ms is 88.2 samples. The zero release stays at coefficient 1.
    f.init(88200);
    EXPECT_EQ(f.sampleRate, 88200);
    EXPECT_EQ(f.state, state);
    EXPECT_DOUBLE_EQ(f.attackCoefficient, 1 - std::exp(-1.00239343 / 88.2));
    EXPECT_EQ(f.releaseCoefficient, 1);
}
